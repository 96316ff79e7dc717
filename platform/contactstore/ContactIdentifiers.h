#pragma once

#include <QString>
#include <QStringView>

namespace talvor {

// How the store names what it holds. Everything here is derived from what the files say, so
// the same tree gives the same identifiers in every run.
class ContactIdentifiers {
public:
    // A UUID text made from `seed` (its SHA-256, marked as a name-based UUID).
    static QString derivedUuid(const QString &seed);

    // "<address book>/<UID>"; "<address book>#<file name>" for a card without UID.
    static QString item(const QString &containerIdentifier, const QString &uid, const QString &fileName);

    // A labelled value's identifier: from the contact, the kind of value ("TEL", "EMAIL"), the
    // value text and how many equal values of that kind stand before it.
    static QString labeledValue(const QString &contactIdentifier, QStringView kind, const QString &value, int occurrence);

    // The MEMBER URI of a contact with `uid`: the UID itself when it is a URI, else urn:uuid.
    static QString memberUri(const QString &uid);
    // What a MEMBER URI and a UID are compared by: without "urn:uuid:", in lower case.
    static QString memberKey(const QString &uriOrUid);
    // Whether a MEMBER URI names the contact with `uid`.
    static bool memberUriNames(const QString &uri, const QString &uid);

    // The file name of a new card: the UID when it is made only of letters, digits and
    // "-_.@+", does not start with a dot and is at most 200 characters long, else the
    // SHA-256 of the UID; with ".vcf". It never holds a path separator.
    static QString fileName(const QString &uid);
};

} // namespace talvor

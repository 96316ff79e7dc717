/*
 * Builds small address book trees on disk for the contacts tests. A FixtureBook creates the
 * folders and metadata files of one book, and add() turns a CardSpec into vCard text and stores it
 * as a file there. Both go through write(), which ends the program on failure, so a test does not
 * go on with half a tree.
 */
#pragma once

#include "core/DurableFile.h"

#include <QByteArray>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace talvor::test {

// One card of a fixture tree, written as vCard 3.0 the way address-book programs write it.
struct CardSpec {
    // Also the card's file name and the last part of its contact identifier. Tests fill this
    // struct by position, and neighbouring members share a type, so reordering them could compile
    // and still mix up values.
    QString uid;
    QString given;
    QString family;
    QStringList emails;
    QStringList phones;
    QString organization;
    QString title;
    // Inline photo bytes; empty for none.
    QByteArray photo;
    // More lines, written before END (e.g. "NOTE:...").
    QStringList extraLines;
};

// Values are inserted as they are, without vCard escaping, so callers pass text that is already
// valid there. Empty optional members leave out their line.
inline QByteArray vcard(const CardSpec &card)
{
    QString text = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\n").arg(card.uid);
    // "Ben" and "Okafor" give "Ben Okafor"; a missing part leaves a space at one end, which
    // trimmed() removes. With both missing, FN below takes the organization.
    const QString formatted = QStringList{card.given, card.family}.join(u' ').trimmed();
    // N has the family name first. Passing the values to one arg() call replaces the markers in a
    // single pass, so a "%3" inside a name stays text.
    text += QStringLiteral("N:%1;%2;;;\r\nFN:%3\r\n").arg(card.family, card.given, formatted.isEmpty() ? card.organization : formatted);
    if (!card.organization.isEmpty())
        text += QStringLiteral("ORG:%1;\r\n").arg(card.organization);
    if (!card.title.isEmpty())
        text += QStringLiteral("TITLE:%1\r\n").arg(card.title);
    for (const QString &email : card.emails)
        text += QStringLiteral("EMAIL;TYPE=INTERNET:%1\r\n").arg(email);
    for (const QString &phone : card.phones)
        text += QStringLiteral("TEL;TYPE=CELL:%1\r\n").arg(phone);
    if (!card.photo.isEmpty())
        text += QStringLiteral("PHOTO;ENCODING=b;TYPE=PNG:%1\r\n").arg(QString::fromLatin1(card.photo.toBase64()));
    for (const QString &line : card.extraLines)
        text += line + QStringLiteral("\r\n");
    text += QStringLiteral("END:VCARD\r\n");
    return text.toUtf8();
}

// An address book folder of a tree, as the contacts store and vdirsyncer lay it out.
class FixtureBook {
public:
    // `account` and `book` are folder names under `root`.
    FixtureBook(const QString &root, const QString &account, const QString &book, bool readOnly = false,
                const QString &type = QStringLiteral("local"))
        : m_path(root + u'/' + account + u'/' + book), m_identifier(QUuid::createUuidV5(QUuid(), account + u'/' + book).toString(QUuid::WithoutBraces).toUpper())
    {
        // Also creates the account folder, which the first write needs. Constructing a second
        // object with the same names rewrites the metadata but leaves the cards alone.
        QDir().mkpath(m_path);
        write(root + u'/' + account + QStringLiteral("/source.json"),
              QJsonDocument(QJsonObject{{QStringLiteral("identifier"), account},
                                        {QStringLiteral("title"), account},
                                        {QStringLiteral("type"), type}})
                  .toJson());
        write(m_path + QStringLiteral("/displayname"), book.toUtf8());
        write(m_path + QStringLiteral("/addressbook.json"),
              QJsonDocument(QJsonObject{{QStringLiteral("identifier"), m_identifier},
                                        {QStringLiteral("readOnly"), readOnly}})
                  .toJson());
    }

    QString path() const { return m_path; }
    // Derived from account and book names alone, so equal names give the same identifier in every
    // run and under a different root.
    QString identifier() const { return m_identifier; }
    // The identifier the store gives the card.
    QString contactID(const QString &uid) const { return identifier() + u'/' + uid; }

    // Returns the path of the card. A second card with the same uid replaces the first, which lets
    // a test imitate a change by another program.
    QString add(const CardSpec &card) const
    {
        const QString file = m_path + u'/' + card.uid + QStringLiteral(".vcf");
        write(file, vcard(card));
        return file;
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        if (!writeFileDurably(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
    }

private:
    QString m_path;
    QString m_identifier;
};

} // namespace talvor::test

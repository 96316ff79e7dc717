#pragma once

#include <QString>

namespace talvor {

// A failed call of the contacts store: a domain, a code and a readable description. The
// codes below 1000 are those contacts programs know; the others are the store's own.
struct ContactStoreError {
    enum class Code {
        None = 0,
        AccessDenied = 100,
        NoWritableContainer = 101,
        RecordDoesNotExist = 200,
        RecordAlreadyExists = 201,
        // A member and its group in different address books.
        ContainmentScope = 203,
        // The file is one the store could not read as a contact; it is never rewritten.
        RecordNotWritable = 206,
        ContainerNotWritable = 207,
        FileUnreadable = 1001,
        FileNotWritable = 1002,
        // The file changed since the value to be saved was read.
        ChangedOnDisk = 1003,
    };

    Code code = Code::None;
    // The file concerned, when there is one.
    QString path;
    // What the system said, or which record.
    QString detail;

    static constexpr const char *domainName = "TalvorContactStore";

    QString domain() const { return QString::fromLatin1(domainName); }
    int codeValue() const { return int(code); }
    // In the interface language, read when asked.
    QString description() const;

    bool operator==(const ContactStoreError &) const = default;
};

// A file or folder of the tree that the store passed over, and why. Such a file is never
// rewritten or removed by the store.
struct ContactFileIssue {
    enum class Reason {
        Unreadable,
        NotAContact,
        DuplicateUid,
        BadMetadata,
        // The first start could not create the local address book.
        NotCreated,
    };

    Reason reason = Reason::NotAContact;
    QString path;
    // What the reader said: the line and the fault, the file holding the same UID, ...
    QString detail;

    QString description() const;

    bool operator==(const ContactFileIssue &) const = default;
};

} // namespace talvor

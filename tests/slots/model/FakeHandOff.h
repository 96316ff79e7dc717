#pragma once

#include "slots/model/ProposalMessage.h"

#include <QList>
#include <QUrl>

namespace talvor::test {

// Records what a hand-off copied and opened; `opens` says whether a program takes the link.
class FakeHandOff : public MessageHandOff {
public:
    void copy(const QString &plainText, const std::optional<QString> &html) override
    {
        copiedText = plainText;
        copiedHtml = html;
        ++copies;
    }
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return opens;
    }

    bool opens = true;
    int copies = 0;
    QString copiedText;
    std::optional<QString> copiedHtml;
    QList<QUrl> opened;
};

} // namespace talvor::test

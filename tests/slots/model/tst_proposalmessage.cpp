/*
 * Pins the exact texts and links that ProposalMessage builds from a SlotProposal for mail and for
 * text messages, and how they are handed to other programs. The sample offer carries an ampersand,
 * angle brackets and both kinds of quotes, so that escaping in links and HTML shows up in the
 * results. The text builders return strings that are compared directly, while the sending
 * functions report to a FakeHandOff, which records what was copied and which URLs were opened.
 */
#include "slots/model/ProposalMessage.h"
#include "tests/slots/model/PanelFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

SlotProposal sampleOffer()
{
    SlotProposal made = SlotProposal::create(berlin(6, 1, 9));
    made.guestEmail = u"ana@example.test"_s;
    made.guestName = u"Ana"_s;
    made.title = u"Plan & <review>"_s;
    made.durationMinutes = 30;
    made.location = u"Room \"2\" 'east'"_s;
    made.slots = {berlin(6, 3, 14), berlin(6, 4, 9, 30)};
    return made;
}

} // namespace

class ProposalMessageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void slotLabels();
    void singleLine_data();
    void singleLine();
    void confirmationLinkIsOneLineAndEncoded();
    void messagesText();
    void emailWithoutOrganizerHasNoLinks();
    void htmlEscapesInsertedTexts();
    void smsKeepsDigitsAndPlus_data();
    void smsKeepsDigitsAndPlus();
    void handOffSaysWhenNothingOpened();
};

void ProposalMessageTest::slotLabels()
{
    // The end is the start plus the duration, here 14:00 plus 30 minutes. Both label forms are
    // pinned because the messages use them in different places.
    QCOMPARE(ProposalMessage::slotLabel(berlin(6, 3, 14), 30), u"Tue, 3 June, 14:00–14:30"_s);
    QCOMPARE(ProposalMessage::longSlotLabel(berlin(6, 3, 14), 30), u"Tuesday, 3 June · 14:00–14:30"_s);
    // A slot over midnight shows only the end's time.
    QCOMPARE(ProposalMessage::slotLabel(berlin(6, 3, 23, 30), 60), u"Tue, 3 June, 23:30–00:30"_s);
}

void ProposalMessageTest::singleLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("line feed") << u"Plan\nreview"_s << u"Plan review"_s;
    QTest::newRow("crlf") << u"a\r\nb"_s << u"a b"_s;
    // Pairs of spaces are replaced in one pass without looking at the result again: three spaces
    // are a pair and a single one, which gives two, and four are two pairs, which also gives two.
    QTest::newRow("three spaces") << u"a   b"_s << u"a  b"_s;
    QTest::newRow("four spaces") << u"a    b"_s << u"a  b"_s;
    // Line separator, next line and zero width space count as breaks too, not just the ASCII line
    // ends.
    QTest::newRow("separators") << u"a\u2028b\u0085c\u200Bd"_s << u"a b c d"_s;
    QTest::newRow("not trimmed") << u" a "_s << u" a "_s;
}

void ProposalMessageTest::singleLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(ProposalMessage::singleLine(text), line);
}

void ProposalMessageTest::confirmationLinkIsOneLineAndEncoded()
{
    SlotProposal made = sampleOffer();
    // The title holds a line feed and an ampersand, the two characters that would break a one-line
    // link or split its query.
    made.title = u"Plan\nreview & more"_s;
    const std::optional<QString> link = ProposalMessage::confirmationLink(made.slots.first(), made, u" Me@Example.TEST "_s);
    QVERIFY(link);
    const QUrl url(*link);
    QCOMPARE(url.scheme(), u"mailto"_s);
    // The surrounding spaces are cut and the domain is lowered, but the part before the @ keeps
    // its case, because mail servers may tell cases apart there.
    QCOMPARE(url.path(), u"Me@example.test"_s);
    const QUrlQuery query(url);
    // Exactly two items prove that the title's ampersand was encoded; left bare, it would start a
    // third item.
    QCOMPARE(query.queryItems().size(), 2);
    QCOMPARE(query.queryItemValue(u"subject"_s, QUrl::FullyDecoded),
             u"Selected time: Plan review & more — Tue, 3 June, 14:00–14:30"_s);
    QCOMPARE(query.queryItemValue(u"body"_s, QUrl::FullyDecoded),
             u"Hello! I confirm the meeting “Plan review & more”: Tue, 3 June, 14:00–14:30. Please send a calendar "
             u"invitation."_s);
    QVERIFY(!link->contains(u' ') && !link->contains(u'\n'));
    // An empty or malformed organizer address yields no link at all, so callers must be ready for
    // nullopt.
    QVERIFY(!ProposalMessage::confirmationLink(made.slots.first(), made, QString()));
    QVERIFY(!ProposalMessage::confirmationLink(made.slots.first(), made, u"me@@example.test"_s));
}

void ProposalMessageTest::messagesText()
{
    SlotProposal made = sampleOffer();
    made.title = u"Sync"_s;
    QCOMPARE(ProposalMessage::messagesText(made),
             u"Hello, Ana!\n\nLet’s meet for “Sync” (30 min).\nLocation: Room \"2\" 'east'.\n\nReply with your "
             u"preferred time and I will send a calendar invitation:\n• Tuesday, 3 June · 14:00–14:30\n• Wednesday, "
             u"4 June · 09:30–10:00"_s);
    // Without a name the greeting loses its comma as well, and without a location the whole line
    // goes, leaving no gap in the text.
    made.guestName.clear();
    made.location.clear();
    QVERIFY(ProposalMessage::messagesText(made).startsWith(u"Hello!\n\nLet’s meet for “Sync” (30 min).\n\nReply"_s));
}

void ProposalMessageTest::emailWithoutOrganizerHasNoLinks()
{
    SlotProposal made = sampleOffer();
    made.location.clear();
    // One slot keeps the expected text short and shows that the closing blank line follows even a
    // single entry.
    made.slots = {made.slots.first()};
    QCOMPARE(ProposalMessage::emailPlainText(made, QString()),
             u"Hello, Ana!\n\nLet’s meet for “Plan & <review>” (30 min).\n\nChoose a time — click to confirm and I "
             u"will send a calendar invitation:\n\n• Tue, 3 June, 14:00–14:30\n\n"_s);
    const QString linked = ProposalMessage::emailPlainText(made, u"me@example.test"_s);
    // With an organizer, the link goes on a line of its own under its slot, indented by two spaces
    // to line up with the text after the bullet.
    QVERIFY(linked.contains(u"• Tue, 3 June, 14:00–14:30\n  mailto:me@example.test?subject="_s));
    QVERIFY(linked.endsWith(u"\n\n"_s));
    const QString html = ProposalMessage::emailHTML(made, QString());
    // Without an organizer there is nobody to address a confirmation to, so the button turns into
    // plain grey text and no href remains anywhere.
    QVERIFY(html.contains(u"<span style=\"color:#86868b;font-size:14px;\">Select</span>"_s));
    QVERIFY(!html.contains(u"href="_s));
    QVERIFY(html.contains(u"<div style=\"font-size:14px;color:#86868b;margin-top:6px;\">30 min</div>"_s));
}

void ProposalMessageTest::htmlEscapesInsertedTexts()
{
    const QString html = ProposalMessage::emailHTML(sampleOffer(), u"me@example.test"_s);
    QVERIFY(html.startsWith(u"<!DOCTYPE html>"_s));
    QVERIFY(html.contains(u">Plan &amp; &lt;review&gt;</div>"_s));
    // Double quotes are escaped because they could end an attribute, while single quotes stay as
    // they are.
    QVERIFY(html.contains(u"30 min · Room &quot;2&quot; 'east'</div>"_s));
    // The offer has two slots and so two links. The count also fails if an href is written with
    // another quote or with the address encoded differently.
    QCOMPARE(html.count(u"href=\"mailto:me@example.test?subject="_s), 2);
    QVERIFY(html.contains(u">Tuesday, 3 June · 14:00–14:30</td>"_s));
    QCOMPARE(html.count(u"#5B5BD6"_s), 4);
    QVERIFY(!html.contains(u"<review>"_s));
}

void ProposalMessageTest::smsKeepsDigitsAndPlus_data()
{
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("url");
    QTest::newRow("formatted") << u"+49 (30) 123-45 67"_s << u"sms:+49301234567"_s;
    // An empty recipient still gives a usable URL, with the number left for the user to fill in.
    QTest::newRow("empty") << QString() << u"sms:"_s;
    // Digits are recognized by their Unicode class, so digits of other scripts survive rather than
    // being dropped with the punctuation.
    QTest::newRow("arabic-indic digits") << u"٠١٢"_s << u"sms:٠١٢"_s;
}

void ProposalMessageTest::smsKeepsDigitsAndPlus()
{
    QFETCH(QString, recipient);
    QFETCH(QString, url);
    QCOMPARE(ProposalMessage::smsUrl(recipient).toString(), url);
}

void ProposalMessageTest::handOffSaysWhenNothingOpened()
{
    FakeHandOff handOff;
    const SlotProposal made = sampleOffer();
    QCOMPARE(ProposalMessage::sendViaMail(made, u"me@example.test"_s, handOff), HandOffResult::Opened);
    QVERIFY(handOff.copiedHtml && handOff.copiedHtml->startsWith(u"<!DOCTYPE html>"_s));
    QCOMPARE(handOff.opened.last().path(), u"ana@example.test"_s);
    QCOMPARE(QUrlQuery(handOff.opened.last()).queryItemValue(u"subject"_s, QUrl::FullyDecoded),
             u"Meeting: Plan & <review> — choose a time"_s);

    // With a malformed guest address the message is still copied but no URL is opened: copies
    // rises to 2 while opened stays at 1.
    SlotProposal invalid = made;
    invalid.guestEmail = u"ana@"_s;
    QCOMPARE(ProposalMessage::sendViaMail(invalid, u"me@example.test"_s, handOff), HandOffResult::CopiedOnly);
    QCOMPARE(handOff.opened.size(), 1);
    QCOMPARE(handOff.copies, 2);

    // The fake now refuses to open but still records the attempt, so the URL can be checked
    // although the result is CopiedOnly.
    handOff.opens = false;
    QCOMPARE(ProposalMessage::sendViaMessages(made, u"+49 30"_s, handOff), HandOffResult::CopiedOnly);
    QCOMPARE(handOff.opened.last(), QUrl(u"sms:+4930"_s));
    // A text message is copied as plain text, and the HTML copied by the earlier mail must not
    // linger beside it.
    QVERIFY(!handOff.copiedHtml);
    QCOMPARE(handOff.copiedText, ProposalMessage::messagesText(made));
}

TALVOR_TEST_MAIN(ProposalMessageTest)
#include "tst_proposalmessage.moc"

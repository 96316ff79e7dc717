/*
 * Checks the conversions between HTML bodies and plain text, the raw values of note kinds, and the
 * counting and cutting of text by whole characters. The two conversions are driven by tables, and
 * the one from text to HTML is also read back through plainTextFromHTML, so its rows depend on
 * both functions.
 */
#include "notes/records/NoteHtml.h"
#include "notes/records/NoteKind.h"
#include "notes/records/NoteText.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;

class NoteHtmlTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plainTextOfBodies_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("editor body") << u"<div>Hello<br>World</div>"_s << u"Hello\nWorld"_s;
        QTest::newRow("paragraphs and list items")
            << u"<p>One</p><ul><li>a</li><li>b</li></ul><h2>Two</h2>"_s << u"One\na\nb\nTwo"_s;
        QTest::newRow("head, script, style and comments dropped")
            << u"<html><HEAD><title>t</title></HEAD><body><script type=x>var a;</script>"
               "<style>p{}</style><!-- hidden\n -->Shown</body></html>"_s
            << u"Shown"_s;
        // Tag names are matched whole: brx is no line break and leaves a space, just as divx and
        // h7 do in the next row.
        QTest::newRow("line and block ends in any case")
            << u"a<BR/>b<bR class=x>c<brx>d</DIV>e</Blockquote>f</H6>g"_s << u"a\nb\nc\nd\ne\nf\ng"_s;
        QTest::newRow("other closing tags are spaces") << u"a</divx>b</h7>c</span>d"_s << u"a b c d"_s;
        // This differs from noteRunsFromHTML, which joins the text on both sides of a style tag
        // without a gap.
        QTest::newRow("inline tags become spaces") << u"a<b>b</b>c"_s << u"a b c"_s;
        // Tags go before references are decoded, so the <b> made from references stays in the
        // text. A decoded ampersand does not start another reference: &amp;lt; ends as &lt;.
        QTest::newRow("named references, an escaped one stays text")
            << u"&lt;b&gt; &amp;lt; &quot;q&quot; &#39;s&apos; &mdash;&ndash;&hellip; &laquo;x&raquo; &amp;amp;"_s
            << u"<b> &lt; \"q\" 's' \u2014\u2013\u2026 \u00ABx\u00BB &amp;"_s;
        QTest::newRow("numeric references") << u"&#233;&#xE9;&#x1F600;"_s << u"éé\U0001F600"_s;
        // D800 is a surrogate, 110000 lies past the last code point 10FFFF, and the hexadecimal
        // form is read with a small x only.
        QTest::newRow("references that name no scalar stay")
            << u"&#xD800;&#x110000;&#X41;"_s << u"&#xD800;&#x110000;&#X41;"_s;
        QTest::newRow("spaces collapse, also around line feeds")
            << u"<div>  a \t b  </div>\n\n<div>\u00A0c&nbsp;</div>"_s << u"a b\nc"_s;
        QTest::newRow("unclosed and empty brackets stay") << u"a<>b < c"_s << u"a<>b < c"_s;
        // The first opening bracket pairs with the first closing one, so "< b <>" is a single tag
        // and becomes one space.
        QTest::newRow("a tag may hold an opening bracket") << u"a < b <> c"_s << u"a c"_s;
        QTest::newRow("a tag runs to the first closing bracket") << u"x<a <b>y"_s << u"x y"_s;
        // The closing tag gives one line feed and the source another, with a space between them.
        // Only line feeds that touch are merged, as in the row on collapsing spaces.
        QTest::newRow("line feeds separated by a space stay two") << u"<div>a</div> \n <div>b</div>"_s << u"a\n\nb"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("markup only") << u"<div><br></div>"_s << QString();
    }
    void plainTextOfBodies()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(plainTextFromHTML(html), text);
    }

    void htmlOfPlainText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::newRow("escapes") << u"a & <b> \"c\" 'd'"_s
                                 << u"<div>a &amp; &lt;b&gt; &quot;c&quot; &#39;d&#39;</div>"_s;
        QTest::newRow("every line break") << u"1\r\n2\r3\n4"_s << u"<div>1<br>\n2<br>\n3<br>\n4</div>"_s;
        QTest::newRow("empty") << QString() << u"<div></div>"_s;
    }
    void htmlOfPlainText()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(htmlFromPlainText(text), html);
        // The HTML holds both a <br> and a line feed per break; reading merges the two into one. A
        // row with doubled spaces, empty lines or spaces at its ends would not survive this trip.
        // In the expected text \r\n is replaced first, or it would count as two breaks.
        QCOMPARE(plainTextFromHTML(htmlFromPlainText(text)),
                 QString(text).replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n'));
    }

    void kindsReadOnlyTheirExactRawValues()
    {
        QCOMPARE(noteKindFromRawValue(u"note"), NoteKind::Note);
        QCOMPARE(noteKindFromRawValue(u"transcript"), NoteKind::Transcript);
        QCOMPARE(noteKindFromRawValue(u"Transcript"), std::nullopt);
        QCOMPARE(noteKindFromRawValue(u""), std::nullopt);
        QCOMPARE(rawValue(NoteKind::Transcript), u"transcript"_s);
        QCOMPARE(noteKindTitle(NoteKind::Transcript), u"Transcript"_s);
    }

    void charactersAreGraphemeClusters()
    {
        const QString accented = u"e\u0301"_s.repeated(5); // five characters, ten code units
        QCOMPARE(characterCountUpTo(accented, 100), 5);
        QCOMPARE(characterCountUpTo(accented, 3), 4); // stops one past the limit
        QCOMPARE(leadingCharacters(accented, 2), u"e\u0301e\u0301"_s);
        // The emoji takes two UTF-16 code units, so a cut by code units would split it.
        QCOMPARE(leadingCharacters(u"\U0001F600\U0001F600"_s, 1), u"\U0001F600"_s);
    }
};

TALVOR_TEST_MAIN(NoteHtmlTest)
#include "tst_notehtml.moc"

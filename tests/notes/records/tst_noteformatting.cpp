/*
 * Runs note bodies and single lines through the formatting functions and compares the results with
 * tables of expected strings. The checks come as pairs of slots: Qt Test calls the one ending in
 * _data to fill a table, then the other once per row, where QFETCH looks columns up by name and
 * type, so both must agree. Styled runs are compared as one string built by marked(). The
 * write-back check feeds the reader's runs straight into the writer, so a change in reading can
 * fail it too.
 */
#include "notes/records/NoteFormatting.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// The runs as text with their styles marked: *bold*, /italic/, _underline_, [text](link).
QString marked(const QList<NoteTextRun> &runs)
{
    QString out;
    for (const NoteTextRun &run : runs) {
        QString text = run.text;
        if (run.bold)
            text = u"*"_s + text + u"*"_s;
        if (run.italic)
            text = u"/"_s + text + u"/"_s;
        if (run.underline)
            text = u"_"_s + text + u"_"_s;
        if (run.link)
            text = u"["_s + text + u"]("_s + run.link->toString() + u")"_s;
        out += text;
    }
    return out;
}

} // namespace

class NoteFormattingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readingABodyKeepsTextStylesAndStructure_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("empty block") << u"<div></div>"_s << QString();
        QTest::newRow("line break") << u"<div>Hello<br>World</div>"_s << u"Hello\nWorld"_s;
        QTest::newRow("paragraphs") << u"<p>A</p><p>B</p>"_s << u"A\nB"_s;
        // The line feeds and indents between the items must add neither lines nor spaces to the
        // text.
        QTest::newRow("list over lines") << u"<ul>\n  <li>one</li>\n  <li>two</li>\n</ul>"_s
                                         << u"\u2022 one\n\u2022 two"_s;
        // The inner closing tag ends just one level of bold, so y is still bold. x and y must also
        // come out as a single run: two runs would be marked *x**y*.
        QTest::newRow("nested bold") << u"<b><b>x</b>y</b>z"_s << u"*xy*z"_s;
        QTest::newRow("stray closing tag") << u"</b>x"_s << u"x"_s;
        QTest::newRow("heading") << u"<h1>Title</h1>"_s << u"*Title*"_s;
        QTest::newRow("script dropped") << u"<div>a<script>alert(1)</script>b</div>"_s << u"ab"_s;
        QTest::newRow("unsafe link keeps its text") << u"<a href=\"javascript:alert(1)\">x</a>"_s << u"x"_s;
        QTest::newRow("safe link") << u"<a href='https://example.org/a'>site</a>"_s
                                   << u"[site](https://example.org/a)"_s;
        // The sign itself is dropped while the spaces on both sides stay, hence two spaces in the
        // result.
        QTest::newRow("lone less-than") << u"a < b"_s << u"a  b"_s;
        // 1f is not a decimal number and D800 is a surrogate, so both references stay as text. The
        // last one is decoded once: &amp;amp; becomes &amp; and not a bare ampersand.
        QTest::newRow("references") << u"&#65;&#x41;&#1f;&#xD800;&amp;amp;"_s << u"AA&#1f;&#xD800;&amp;"_s;
        QTest::newRow("italic and underline") << u"<i>i</i><u>u</u>"_s << u"/i/_u_"_s;
    }
    void readingABodyKeepsTextStylesAndStructure()
    {
        QFETCH(QString, html);
        QFETCH(QString, shown);
        QCOMPARE(marked(noteRunsFromHTML(html)), shown);
    }

    void writingBackGivesTheEditorsSubset_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("written");
        QTest::newRow("empty") << QString() << u"<div></div>"_s;
        QTest::newRow("line break round trip") << u"<div>Hello<br>World</div>"_s << u"<div>Hello<br>World</div>"_s;
        QTest::newRow("heading becomes bold") << u"<h1>Title</h1>"_s << u"<div><b>Title</b></div>"_s;
        // Between the two steps the text holds a real <b>; written without escaping, it would turn
        // into a bold tag.
        QTest::newRow("escapes") << u"<div>a &lt;b&gt; &amp; &quot;c&quot;</div>"_s
                                 << u"<div>a &lt;b&gt; &amp; &quot;c&quot;</div>"_s;
        // The writer nests link, underline, italic, bold in that order, whatever the order in the
        // source. The address is unescaped on reading and escaped again on writing, so its &amp;
        // does not grow into &amp;amp;.
        QTest::newRow("link outermost") << u"<u><i><b><a href=\"https://a.example/?q=1&amp;r=2\">x</a></b></i></u>"_s
                                        << u"<div><a href=\"https://a.example/?q=1&amp;r=2\"><u><i><b>x</b></i></u></a></div>"_s;
    }
    void writingBackGivesTheEditorsSubset()
    {
        QFETCH(QString, html);
        QFETCH(QString, written);
        QCOMPARE(noteHTMLFromRuns(noteRunsFromHTML(html)), written);
    }

    void markdownExport_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("markdown");
        // The star of the text gets a backslash, so that it cannot be taken for part of the bold
        // marks around it.
        QTest::newRow("bold with a star") << u"<b>a*b</b>"_s << u"**a\\*b**\n"_s;
        QTest::newRow("checklist and bullets") << u"<div>\u2611 done<br>\u2610 open<br>\u2022 item</div>"_s
                                               << u"- [x] done\n- [ ] open\n- item\n"_s;
        QTest::newRow("bold link") << u"<a href=\"https://example.org/a\"><b>text</b></a>"_s
                                   << u"[**text**](<https://example.org/a>)\n"_s;
        QTest::newRow("empty") << QString() << u"\n"_s;
    }
    void markdownExport()
    {
        QFETCH(QString, html);
        QFETCH(QString, markdown);
        QCOMPARE(noteMarkdownFromHTML(html), markdown);
    }

    void checklistMarkersToggle_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("toggled");
        QTest::newRow("empty line") << QString() << u"\u2610 "_s;
        QTest::newRow("open to done") << u"\u2610 milk"_s << u"\u2611 milk"_s;
        QTest::newRow("done to open") << u"\u2611 milk"_s << u"\u2610 milk"_s;
        // A marker counts only with the space after it. Without one the line is plain text and
        // gets a new marker in front.
        QTest::newRow("marker without space") << u"\u2610milk"_s << u"\u2610 \u2610milk"_s;
    }
    void checklistMarkersToggle()
    {
        QFETCH(QString, line);
        QFETCH(QString, toggled);
        QCOMPARE(toggledChecklistLine(line), toggled);
    }

    void returnContinuesAList_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("inList");
        QTest::addColumn<QString>("next");
        QTest::newRow("open item") << u"\u2610 milk"_s << true << u"\u2610 "_s;
        // The next item starts open even when the one before it is done.
        QTest::newRow("done item") << u"\u2611 milk"_s << true << u"\u2610 "_s;
        QTest::newRow("bullet") << u"\u2022 eggs"_s << true << u"\u2022 "_s;
        QTest::newRow("empty item ends the list") << u"\u2610 "_s << true << QString();
        QTest::newRow("blank item ends the list") << u"\u2610   "_s << true << QString();
        QTest::newRow("plain line") << u"milk"_s << false << QString();
        QTest::newRow("empty line") << QString() << false << QString();
    }
    void returnContinuesAList()
    {
        QFETCH(QString, line);
        QFETCH(bool, inList);
        QFETCH(QString, next);
        // Three outcomes are told apart: no value for a line outside a list, an empty string for
        // an item without text, which ends the list, and otherwise the marker for the next line.
        const std::optional<QString> marker = continuedListMarker(line);
        QCOMPARE(marker.has_value(), inList);
        if (marker)
            QCOMPARE(*marker, next);
    }
};

TALVOR_TEST_MAIN(NoteFormattingTest)
#include "tst_noteformatting.moc"

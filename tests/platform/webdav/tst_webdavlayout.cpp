/*
 * Checks the parts of the WebDAV storage that need no server: folder and file names, the endpoint
 * check, the commit and snapshot formats, and the reading of a folder listing. Table-driven tests
 * take their rows from the function of the same name ending in _data. Names and bytes are tested
 * in both directions where both exist, so that what one computer writes is what another reads.
 * Input the writer would not have produced has to come back as an empty optional rather than as a
 * best guess.
 */
#include "platform/webdav/WebDavClient.h"
#include "platform/webdav/WebDavEndpoint.h"
#include "platform/webdav/WebDavLayout.h"
#include "platform/webdav/WebDavZoneState.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;

class WebDavLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void zoneFoldersAreSafeAndReadBack_data();
    void zoneFoldersAreSafeAndReadBack();
    void foldersNotWrittenByUsAreNoZones_data();
    void foldersNotWrittenByUsAreNoZones();
    void onlyNumberedFilesAreCommits_data();
    void onlyNumberedFilesAreCommits();
    void endpointsNeedHttpsOrConsent_data();
    void endpointsNeedHttpsOrConsent();
    void commitsReadOnlyAsWritten();
    void stateKeepsPlacesThroughASnapshot();
    void listingsKeepOnlyDirectMembers();
};

void WebDavLayoutTest::zoneFoldersAreSafeAndReadBack_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << u"TalvorDocumentsV1"_s << u"TalvorDocumentsV1"_s;
    // Dots and slashes become a tilde and two upper-case hex digits: each "." turns into ~2E and
    // each "/" into ~2F, so the zone name cannot act as a path.
    QTest::newRow("dots and slashes") << u"../a/b"_s << u"~2E~2E~2Fa~2Fb"_s;
    // The escape sign must itself be escaped, or reading back would be ambiguous: "~" gives ~7E,
    // "%" gives ~25, and the plain "20" follows, hence a~7E~2520.
    QTest::newRow("tilde and percent") << u"a~%20"_s << u"a~7E~2520"_s;
    // Escapes stand for UTF-8 bytes, not characters: "ö" is the two bytes C3 B6.
    QTest::newRow("non-ASCII") << u"Zöne"_s << u"Z~C3~B6ne"_s;
}

void WebDavLayoutTest::zoneFoldersAreSafeAndReadBack()
{
    QFETCH(QString, zone);
    QFETCH(QString, folder);
    QCOMPARE(WebDavLayout::zoneFolder(zone), folder);
    QCOMPARE(WebDavLayout::zoneNameOfFolder(folder), zone);
}

void WebDavLayoutTest::foldersNotWrittenByUsAreNoZones_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("dot") << u"."_s;
    // 41 is the code of "A", a letter that needs no escape. Accepting it would give one zone two
    // folder names.
    QTest::newRow("escaped letter") << u"~41"_s;
    QTest::newRow("short escape") << u"a~4"_s;
    QTest::newRow("lower-case hex") << u"~2e"_s;
    QTest::newRow("space") << u"a b"_s;
    // The escape is well formed, but the byte FF cannot occur in UTF-8.
    QTest::newRow("invalid UTF-8") << u"~FF"_s;
}

void WebDavLayoutTest::foldersNotWrittenByUsAreNoZones()
{
    QFETCH(QString, folder);
    QCOMPARE(WebDavLayout::zoneNameOfFolder(folder), std::nullopt);
}

void WebDavLayoutTest::onlyNumberedFilesAreCommits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("number");
    // The expected value -1 stands for "not a commit file"; the test puts it in place of an empty
    // optional.
    QTest::newRow("commit") << WebDavLayout::numberedFile(42) << qint64(42);
    QTest::newRow("short") << u"42.json"_s << qint64(-1);
    QTest::newRow("other suffix") << u"00000000000000000042.jsonx"_s << qint64(-1);
    QTest::newRow("sign") << u"-0000000000000000042.json"_s << qint64(-1);
    // This passes as digits but exceeds the largest qint64, 9223372036854775807, so the reader
    // must notice the overflow instead of wrapping.
    QTest::newRow("too large") << u"99999999999999999999.json"_s << qint64(-1);
}

void WebDavLayoutTest::onlyNumberedFilesAreCommits()
{
    QFETCH(QString, name);
    QFETCH(qint64, number);
    QCOMPARE(WebDavLayout::numberOfFile(name).value_or(-1), number);
}

void WebDavLayoutTest::endpointsNeedHttpsOrConsent_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<int>("problem");
    // Problems travel through the table as plain ints, with -1 for an endpoint that is accepted.
    const int none = -1;
    const int invalid = int(WebDavEndpointProblem::Invalid);
    const int insecure = int(WebDavEndpointProblem::InsecureUnconfirmed);
    QTest::newRow("https") << u"https://dav.example.com/files/anna"_s << false << none;
    QTest::newRow("http to this computer") << u"http://127.0.0.1:8080/dav"_s << false << none;
    QTest::newRow("http to localhost") << u"http://localhost/dav"_s << false << none;
    QTest::newRow("http to another computer") << u"http://nas.local/dav"_s << false << insecure;
    // Consent lifts the refusal of plain http to another computer, the same address that fails in
    // the row above.
    QTest::newRow("http confirmed") << u"http://nas.local/dav"_s << true << none;
    QTest::newRow("credentials in the address") << u"https://anna:pw@dav.example.com/"_s << false << invalid;
    QTest::newRow("other scheme") << u"ftp://dav.example.com/"_s << false << invalid;
    QTest::newRow("no host") << u"https:///files"_s << false << invalid;
}

void WebDavLayoutTest::endpointsNeedHttpsOrConsent()
{
    QFETCH(QString, url);
    QFETCH(bool, confirmed);
    QFETCH(int, problem);
    WebDavEndpoint endpoint;
    endpoint.folderURL = QUrl(url);
    endpoint.insecureConfirmed = confirmed;
    const std::optional<WebDavEndpointProblem> found = checkWebDavEndpoint(endpoint);
    QCOMPARE(found ? int(*found) : -1, problem);
}

void WebDavLayoutTest::commitsReadOnlyAsWritten()
{
    WebDavCommit commit;
    commit.number = 7;
    commit.id = u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s;
    commit.date = 1000.5;
    // A record name that looks like a path is legal inside a commit, since there it is data in the
    // file and not a file name.
    commit.saves.append({u"../../etc/passwd"_s, u"Note"_s,
                         {{u"title"_s, u"x"_s},
                          {u"count"_s, qint64(1) << 60},
                          {u"payload"_s, WebDavAssetReference{QString(64, u'a'), 12}}}});
    commit.deletions.append({u"gone"_s, u"Note"_s});
    const QByteArray bytes = commit.encoded();
    const std::optional<WebDavCommit> read = WebDavCommit::decode(bytes, 7);
    QVERIFY(read);
    QCOMPARE(read->encoded(), bytes);
    // The count must come back as an integer: std::get throws if the field holds another type,
    // such as a double.
    QCOMPARE(std::get<qint64>(read->saves.first().fields.value(u"count"_s)), qint64(1) << 60);
    // Another number, a cut file, a name or digest the cloud would refuse: not a commit.
    QVERIFY(!WebDavCommit::decode(bytes, 8));
    // Leaving out just the last byte must already make the file unreadable, because that is how an
    // interrupted write can look.
    QVERIFY(!WebDavCommit::decode(bytes.left(bytes.size() - 1), 7));
    // Changes are made on a copy, so the next check starts from the good bytes. Here the record
    // name becomes empty.
    QVERIFY(!WebDavCommit::decode(QByteArray(bytes).replace("../../etc/passwd", ""), 7));
    // The digest keeps its length and its hex value; upper-case letters alone are enough to refuse
    // it.
    QVERIFY(!WebDavCommit::decode(QByteArray(bytes).replace(QByteArray(64, 'a'), QByteArray(64, 'A')), 7));
}

void WebDavLayoutTest::stateKeepsPlacesThroughASnapshot()
{
    WebDavZoneState state;
    WebDavCommit first{1, u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s, 10, {{u"a"_s, u"T"_s, {}}, {u"b"_s, u"T"_s, {}}}, {}};
    // The second commit saves "a" again and deletes "b", so one record has to change in place and
    // the other has to become a tombstone.
    WebDavCommit second{2, u"F621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s, 20, {{u"a"_s, u"T"_s, {}}}, {{u"b"_s, u"T"_s}}};
    state.apply(first);
    state.apply(second);
    state.apply(first); // an old commit again changes nothing
    QCOMPARE(state.head(), 2);
    // The creation date stays that of the first commit, 10, while the modification date follows
    // the second, 20.
    QCOMPARE(state.records().value(u"a"_s).created, 10.0);
    QCOMPARE(state.records().value(u"a"_s).modified, 20.0);
    QCOMPARE(state.records().value(u"a"_s).changeTag, second.changeTag());
    // A place in the history is the commit number and the position within the commit. Saves count
    // before deletions: in commit 2 the save of "a" is 0 and the deletion of "b" is 1.
    QCOMPARE(state.records().value(u"a"_s).sequence, WebDavZoneState::sequence(2, 0));
    QCOMPARE(state.tombstones().value(u"b"_s).sequence, WebDavZoneState::sequence(2, 1));
    const std::optional<WebDavZoneState> read = WebDavZoneState::fromSnapshot(state.snapshot(), 2);
    QVERIFY(read);
    QCOMPARE(read->snapshot(), state.snapshot());
    // The caller states which commit the snapshot should stand for; one taken at 2 must not pass
    // for 1.
    QVERIFY(!WebDavZoneState::fromSnapshot(state.snapshot(), 1));
}

void WebDavLayoutTest::listingsKeepOnlyDirectMembers()
{
    const QByteArray body = R"(<?xml version="1.0"?><D:multistatus xmlns:D="DAV:">
<D:response><D:href>/dav/my%20folder/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop></D:propstat></D:response>
<D:response><D:href>http://127.0.0.1/dav/my%20folder/00000000000000000001.json</D:href><D:propstat><D:prop><D:resourcetype/><D:getlastmodified>Mon, 28 Dec 2026 13:52:10 GMT</D:getlastmodified></D:prop></D:propstat></D:response>
<D:response><D:href>/dav/my%20folder/sub/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop></D:propstat></D:response>
<D:response><D:href>/dav/my%20folder/sub/deeper.json</D:href><D:propstat><D:prop><D:resourcetype/></D:prop></D:propstat></D:response>
<D:response><D:href>/elsewhere/x.json</D:href><D:propstat><D:prop><D:resourcetype/></D:prop></D:propstat></D:response>
</D:multistatus>)";
    // The folder is given decoded, with a space, while the hrefs carry %20 and one of them is a
    // full URL. Both forms must be matched to it.
    const std::optional<QList<WebDavEntry>> entries = WebDavClient::parseListing(body, u"/dav/my folder/"_s);
    QVERIFY(entries);
    // Two of the five responses remain. The folder itself, the file inside "sub" and the path
    // elsewhere are dropped.
    QCOMPARE(entries->size(), 2);
    QCOMPARE(entries->at(0).name, u"00000000000000000001.json"_s);
    QVERIFY(entries->at(0).lastModified.isValid());
    QCOMPARE(entries->at(1).name, u"sub"_s);
    QVERIFY(entries->at(1).collection);
    // A web page in place of a listing must be an error, because an empty list would read as an
    // empty folder.
    QVERIFY(!WebDavClient::parseListing("<html><body>Welcome</body></html>", u"/dav/"_s));
    QVERIFY(!WebDavClient::parseListing("<D:multistatus xmlns:D=\"DAV:\"><D:response>", u"/dav/"_s));
}

TALVOR_TEST_MAIN(WebDavLayoutTest)
#include "tst_webdavlayout.moc"

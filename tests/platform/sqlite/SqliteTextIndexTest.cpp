/*
 * Exercises the SQLite-backed text index over a temporary picture root and a separate data folder.
 * Each test builds pictures named by day and second, stores recognized words with put, and checks
 * what search, wordsOf, contains, pictureCount, remove and forgetMissing report. The fixture's add
 * also writes a file for each picture, because the index treats a picture whose file is gone as
 * missing and drops it. Later tests spoil the database file directly, through sqlite3 or raw
 * writes, or kill a forked writer. They check that a damaged or newer file is set aside under a
 * new name and a fresh index begun, and that a killed writer loses at most one picture.
 */
#include "platform/sqlite/SqliteTextIndex.h"

#include "fakes/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::IndexedPicture;
using platform::RecognizedWord;
using platform::SqliteTextIndex;

// Builds a word 30 by 16 pixels whose top is 20 pixels per line and whose confidence is 90; for
// example word("发票", 1, 0) sits at x 0, y 20, which the outline test relies on.
RecognizedWord word(std::string text, int line, int x)
{
    return { std::move(text), x, 20 * line, 30, 16, line, 90 };
}

// Names the file after the second of the day with full-width colons, e.g. 34205 gives
// "09：30：05.jpg" under the day folder, and keeps day, second and fingerprint alongside the path;
// the fingerprint defaults to 0.
IndexedPicture picture(const std::string& day, int second, std::uint64_t fingerprint = 0)
{
    char name[32];
    std::snprintf(
        name, sizeof name, "%02d：%02d：%02d.jpg", second / 3600, second / 60 % 60, second % 60);
    return { day + "/" + name, day, second, fingerprint };
}

// Reduces hits to their relative paths in the order search returned them, so expectations check
// order as well as membership.
std::vector<std::string> pathsOf(const std::vector<platform::SearchHit>& hits)
{
    std::vector<std::string> paths;
    for (const auto& hit : hits)
        paths.push_back(hit.picture.relativePath);
    return paths;
}

// Lists the files of one set-aside kind, those with ".corrupt-" or ".newer-" style infixes in
// their names, leaving out names containing "-wal" so each set-aside database counts once.
std::vector<std::string> asideFiles(const fs::path& folder, const std::string& kind)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find("." + kind + "-") != std::string::npos && name.find("-wal") == name.npos)
            names.push_back(name);
    }
    return names;
}

// Each test gets its own temporary directory, with the picture root and the index's data folder as
// separate paths under it.
class TextIndex : public ::testing::Test
{
protected:
    fakes::TempDir m_temp;
    fs::path m_root = m_temp.path() / "pictures";
    fs::path m_data = m_temp.path() / "data" / "dravin";

    void SetUp() override { fs::create_directories(m_root); }

    // Puts the picture into the index and its (empty) file into the root.
    void add(SqliteTextIndex& index,
             const IndexedPicture& shot,
             const std::vector<RecognizedWord>& words)
    {
        // The day folder must exist before the picture's file can be written into it, and the file
        // must exist for the index to count the picture as present.
        fs::create_directories(m_root / shot.day);
        std::ofstream(m_root / shot.relativePath).put('x');
        ASSERT_TRUE(index.put(shot, words)) << index.error();
    }
};

// The tokenizer's promise and the quoting of what users type, over three small pictures.
TEST_F(TextIndex, FindsWhatUsersTypeAndReadsNoSyntax)
{
    SqliteTextIndex index(m_root, m_data);
    ASSERT_TRUE(index.ready()) << index.error();
    // Three different days, so newest-first order follows the day: in the "4711" case the contract
    // (2026-12-02) comes before the invoice (2026-12-01).
    const IndexedPicture invoice = picture("2026-12-01", 9 * 3600);
    const IndexedPicture contract = picture("2026-12-02", 10 * 3600);
    const IndexedPicture syntax = picture("2026-12-03", 8 * 3600);
    // The recognizer cut the Chinese line into pieces.
    add(index,
        invoice,
        { word("发票", 0, 0),
          word("号码", 0, 40),
          word("INV-004711", 0, 80),
          word("Invoice", 1, 0),
          word("total", 1, 60) });
    add(index,
        contract,
        { word("合同", 0, 0),
          word("草稿", 0, 40),
          word("Contract", 0, 80),
          word("PO-4711", 1, 0) });
    // The third picture holds words that look like query syntax (quotes, NEAR, *, -, :) so the
    // cases below can check that they match as plain text.
    add(index,
        syntax,
        { word("Say", 0, 0),
          word("\"hello\"", 0, 40),
          word("NEAR", 0, 80),
          word("a*b", 1, 0),
          word("x-y", 1, 40),
          word("col:val", 1, 80),
          word("OK", 2, 0),
          word("book", 2, 40) });

    const std::string i = invoice.relativePath;
    const std::string c = contract.relativePath;
    const std::string s = syntax.relativePath;
    // Each case lists the expected paths in result order; space-separated terms must all occur in
    // one picture, which is why "发票 合同" and "Contract OR 发票" find nothing, and input made only of
    // syntax characters or spaces finds nothing either.
    const struct
    {
        std::string typed;
        std::vector<std::string> found;
    } cases[] = {
        { "发票", { i } },
        { "票号", { i } }, // across the recognizer's cut
        { "发", { i } },
        { "invoi", { i } },
        { "INVOICE", { i } },
        { "4711", { c, i } }, // digits inside longer tokens, newest first
        { "发票 4711", { i } },
        { "合同　4711", { c } }, // the ideographic space separates too
        { "发票 合同", {} },
        { "ok", { s } },
        { "bo", { s } }, // a short Latin term begins a word
        { "\"hello\"", { s } },
        { "\"hello", { s } },
        { "NEAR", { s } },
        { "a*b", { s } },
        { "x-y", { s } },
        { "col:val", { s } },
        { "text:4711", {} },        // not a column filter
        { "Contract OR 发票", {} }, // not an operator
        { "4711 NOT 合同", {} },
        { "*", {} },
        { "\"", {} },
        { "   ", {} },
        { "", {} },
    };
    // Every search asks for at most 10 hits; the typed text is printed with any failure.
    for (const auto& test : cases)
        EXPECT_EQ(pathsOf(index.search(test.typed, 10)), test.found) << test.typed;
}

TEST_F(TextIndex, HitsCarryTheMatchedLineAndTheWordsToOutline)
{
    SqliteTextIndex index(m_root, m_data);
    // 9 * 3600 + 30 * 60 + 5 is 34205, i.e. 09:30:05, which the hit must return as its
    // secondOfDay.
    const IndexedPicture shot = picture("2026-12-14", 9 * 3600 + 30 * 60 + 5);
    add(index,
        shot,
        { word("Total", 0, 0),
          word("发票", 1, 0),
          word("号码", 1, 40),
          word("INV-004711", 1, 80),
          word("Invoice", 2, 0) });
    const auto hits = index.search("票号 4711", 10);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].picture.day, "2026-12-14");
    EXPECT_EQ(hits[0].picture.secondOfDay, 9 * 3600 + 30 * 60 + 5);
    // The Chinese pieces are joined without a space, the Latin token follows after one.
    EXPECT_EQ(hits[0].snippet, "发票号码 INV-004711");
    std::set<int> xs;
    for (const auto& box : hits[0].matchBoxes) {
        EXPECT_EQ(box.y, 20);
        xs.insert(box.x);
    }
    EXPECT_EQ(xs, (std::set<int>{ 0, 40, 80 }));
}

TEST_F(TextIndex, PutReplacesRemoveForgetsAndMissingPicturesDrop)
{
    SqliteTextIndex index(m_root, m_data);
    const IndexedPicture first = picture("2026-12-14", 100, 7);
    const IndexedPicture second = picture("2026-12-14", 115, 8);
    // The third word has hand-picked values, a negative x among them, to check that each field
    // comes back as given; only its confidence of 61.4 is expected back rounded, as 61.
    const std::vector<RecognizedWord> words = { word("Quarterly", 0, 3),
                                                word("报告", 0, 90),
                                                { "第二行", -5, 300, 1920, 22, 1, 61.4F } };
    add(index, first, words);
    add(index, second, { word("Quarterly", 0, 0) });

    const auto stored = index.wordsOf(first.relativePath);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), words.size());
    for (std::size_t n = 0; n < words.size(); ++n) {
        const RecognizedWord& a = (*stored)[n];
        const RecognizedWord& b = words[n];
        EXPECT_EQ(std::tie(a.text, a.x, a.y, a.width, a.height, a.line),
                  std::tie(b.text, b.x, b.y, b.width, b.height, b.line));
        EXPECT_EQ(a.confidence, std::round(b.confidence));
    }
    // Newest first: the picture at second 115 comes before the one at second 100.
    EXPECT_EQ(pathsOf(index.search("quarterly", 10)),
              (std::vector{ second.relativePath, first.relativePath }));

    // Put again: the old words are gone from the search, not only from the row.
    add(index, first, { word("Annual", 0, 0) });
    EXPECT_EQ(pathsOf(index.search("quarterly", 10)), (std::vector{ second.relativePath }));
    EXPECT_EQ(pathsOf(index.search("报告", 10)), std::vector<std::string>{});
    // Putting the same path again replaces that picture instead of adding another, so the count
    // stays at 2.
    EXPECT_EQ(index.pictureCount(), 2);

    // A path that was never stored is passed along with a stored one; only the stored one is
    // expected to go.
    index.remove({ first.relativePath, "2026-12-14/never.jpg" });
    EXPECT_FALSE(index.contains(first.relativePath));
    EXPECT_TRUE(index.contains(second.relativePath));
    EXPECT_EQ(pathsOf(index.search("annual", 10)), std::vector<std::string>{});

    // Deleted by somebody else: not a hit, and its rows go.
    fs::remove(m_root / second.relativePath);
    // The search itself notices the missing file: it returns nothing and drops the picture, so the
    // count falls to 0, the first picture having been removed already.
    EXPECT_EQ(pathsOf(index.search("quarterly", 10)), std::vector<std::string>{});
    EXPECT_EQ(index.pictureCount(), 0);
}

// After a deletion the named days lose the rows of their missing pictures at once; the
// pictures still there, and other days (one named like the first, with more after it), keep
// theirs even where their files are gone.
TEST_F(TextIndex, ForgettingADayDropsOnlyItsMissingPictures)
{
    SqliteTextIndex index(m_root, m_data);
    const IndexedPicture kept = picture("2026-12-14", 100);
    const IndexedPicture deleted = picture("2026-12-14", 115);
    const IndexedPicture otherDay = picture("2026-12-13", 100);
    // A day whose name begins with "2026-12-14" checks that a named day is matched whole and not
    // as a prefix.
    const IndexedPicture longerName = picture("2026-12-14 (2)", 100);
    for (const IndexedPicture& shot : { kept, deleted, otherDay, longerName })
        add(index, shot, { word("Quarterly", 0, 0) });
    for (const IndexedPicture& shot : { deleted, otherDay, longerName })
        fs::remove(m_root / shot.relativePath);

    // "2026-11-01" has no pictures and is simply passed over; the files of otherDay and longerName
    // are gone as well, but their days are not named, so their rows stay.
    index.forgetMissing({ "2026-12-14", "2026-11-01" });
    EXPECT_TRUE(index.contains(kept.relativePath));
    EXPECT_FALSE(index.contains(deleted.relativePath));
    EXPECT_TRUE(index.contains(otherDay.relativePath));
    EXPECT_TRUE(index.contains(longerName.relativePath));
    EXPECT_EQ(index.pictureCount(), 3);
}

TEST_F(TextIndex, EqualFramesShareTheirWords)
{
    SqliteTextIndex index(m_root, m_data);
    // Both pictures carry one fingerprint; looking that fingerprint up is expected to give the
    // words of the later put.
    add(index, picture("2026-12-14", 100, 0xFEEDFACECAFEBEEF), { word("older", 0, 0) });
    add(index, picture("2026-12-14", 115, 0xFEEDFACECAFEBEEF), { word("newer", 0, 0) });
    add(index, picture("2026-12-14", 130, 42), {});
    const auto reused = index.wordsOf(std::uint64_t{ 0xFEEDFACECAFEBEEF });
    ASSERT_TRUE(reused);
    ASSERT_EQ(reused->size(), 1u);
    EXPECT_EQ((*reused)[0].text, "newer");
    // A picture without text is known, with no words.
    const auto none = index.wordsOf(std::uint64_t{ 42 });
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    // Fingerprint 43 was never stored, so the result is empty altogether, unlike the empty word
    // list stored for 42.
    EXPECT_FALSE(index.wordsOf(std::uint64_t{ 43 }));
}

// Two pictures named after the same second keep apart.
TEST_F(TextIndex, PicturesOfOneSecondKeepApart)
{
    SqliteTextIndex index(m_root, m_data);
    IndexedPicture numbered = picture("2026-12-14", 100);
    // Same day and second as the plain picture, told apart only by "(2)" in the path, so the path
    // and not the time must identify a picture.
    numbered.relativePath = "2026-12-14/00：01：40(2).jpg";
    add(index, picture("2026-12-14", 100), { word("alpha", 0, 0) });
    add(index, numbered, { word("alpha", 0, 0) });
    EXPECT_EQ(index.search("alpha", 10).size(), 2u);
    EXPECT_EQ(index.pictureCount(), 2);
}

TEST_F(TextIndex, AnUnreadableOrNewerIndexIsSetAsideAndBegunAnew)
{
    // fileFor gives the index's path for this root without opening an index, so the spoilers below
    // can reach the file.
    const fs::path file = SqliteTextIndex::fileFor(m_root, m_data);
    const struct
    {
        const char* name;
        const char* kind;
        std::function<void()> spoil;
    } cases[] = {
        { "garbage",
          "corrupt",
          [&] { std::ofstream(file, std::ios::binary) << std::string(8192, '\x5a'); } },
        { "cut off", "corrupt", [&] { fs::resize_file(file, fs::file_size(file) / 2); } },
        { "newer",
          "newer",
          [&] {
              // Raising user_version to 99 makes the file look newer than the index knows, so it
              // is expected to be set aside as "newer" instead of "corrupt".
              sqlite3* db = nullptr;
              ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
              ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr),
                        SQLITE_OK);
              sqlite3_close(db);
          } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts with no data folder, so the set-aside count below sees only that case's
        // file.
        fs::remove_all(m_data);
        {
            // Enough pictures that the file spans many pages, written back into it.
            SqliteTextIndex index(m_root, m_data);
            ASSERT_TRUE(index.ready()) << index.error();
            // 300 pictures of 30 words each; n * 31 + w keeps every word distinct across pictures,
            // and the 文字 suffix puts Chinese text into each one.
            for (int n = 0; n < 300; ++n) {
                std::vector<RecognizedWord> words;
                for (int w = 0; w < 30; ++w)
                    words.push_back(word("word" + std::to_string(n * 31 + w) + "文字", w / 5, w));
                ASSERT_TRUE(index.put(picture("2026-12-14", n), words));
            }
        }
        // The index above was closed by leaving its scope before its file is spoiled.
        test.spoil();
        SqliteTextIndex index(m_root, m_data);
        ASSERT_TRUE(index.ready()) << index.error();
        // The notice is handed out once: the first take must mention 文字索引, and a second take
        // returns nothing.
        const std::string notice = index.takeNotice();
        EXPECT_NE(notice.find("文字索引"), std::string::npos) << notice;
        EXPECT_TRUE(index.takeNotice().empty());
        // Exactly one set-aside file of this case's kind, and the new index starts empty yet
        // accepts and finds a new picture.
        EXPECT_EQ(asideFiles(m_data, test.kind).size(), 1u);
        EXPECT_EQ(index.pictureCount(), 0);
        add(index, picture("2026-12-14", 1), { word("again", 0, 0) });
        EXPECT_EQ(index.search("again", 10).size(), 1u);
    }
}

// Pages spoiled behind the back of an open index: the search that meets them sets it aside.
TEST_F(TextIndex, DamageFoundWhileSearchingSetsTheIndexAside)
{
    {
        SqliteTextIndex index(m_root, m_data, [](const std::string&) { return true; });
        // 100 words per picture with only the first one unique (needle0 to needle299), so the file
        // grows to many pages.
        std::vector<RecognizedWord> words(100, word("filler", 1, 0));
        for (int n = 0; n < 300; ++n) {
            words[0] = word("needle" + std::to_string(n), 0, 0);
            ASSERT_TRUE(index.put(picture("2026-12-14", n), words));
        }
    }
    // Opening reads the newest end only; the oldest pictures' pages are read by the search.
    SqliteTextIndex index(m_root, m_data, [](const std::string&) { return true; });
    ASSERT_TRUE(index.ready()) << index.error();
    {
        // Overwrites everything after the first 4096 bytes with one filler byte while this index
        // is open.
        std::fstream file(index.file(), std::ios::in | std::ios::out | std::ios::binary);
        const auto size = static_cast<std::streamoff>(fs::file_size(index.file()));
        file.seekp(4096);
        file << std::string(static_cast<std::size_t>(size - 4096), '\x5a');
    }
    // The search meets the damaged pages: it returns no hit, leaves a notice, sets the file aside
    // as corrupt, and the index stays ready to take new pictures.
    EXPECT_TRUE(index.search("needle5", 10).empty());
    EXPECT_NE(index.takeNotice().find("文字索引"), std::string::npos);
    EXPECT_EQ(asideFiles(m_data, "corrupt").size(), 1u);
    ASSERT_TRUE(index.ready()) << index.error();
    EXPECT_TRUE(index.put(picture("2026-12-14", 1), { word("needle", 0, 0) }));
    EXPECT_EQ(index.search("needle", 10).size(), 1u);
}

TEST_F(TextIndex, OnlyItsOwnerCanReadIt)
{
    SqliteTextIndex index(m_root, m_data);
    ASSERT_TRUE(index.ready()) << index.error();
    add(index, picture("2026-12-14", 1), { word("secret", 0, 0) });
    // The file lives directly in the data folder, and its path must not begin with the absolute,
    // normalized picture root.
    EXPECT_EQ(index.file().parent_path(), m_data);
    const auto root = fs::absolute(m_root).lexically_normal();
    EXPECT_NE(index.file().string().rfind(root.string(), 0), 0u) << "never inside the root";
    struct stat info = {};
    ASSERT_EQ(::stat(index.file().c_str(), &info), 0);
    // Only the owner may read or write the database and its -wal file (0600) and enter the data
    // folder (0700); the -wal file is expected to exist after a put.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((index.file().string() + "-wal").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(m_data.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(TextIndex, EachRootHasItsOwnFile)
{
    // A trailing slash names the same root and so the same file, another root gets another file,
    // and the file name starts with the root's last folder name and a dash.
    const fs::path a = SqliteTextIndex::fileFor("/home/u/截图", m_data);
    EXPECT_EQ(a, SqliteTextIndex::fileFor("/home/u/截图/", m_data));
    EXPECT_NE(a, SqliteTextIndex::fileFor("/mnt/share/截图", m_data));
    EXPECT_EQ(a.filename().string().rfind("截图-", 0), 0u) << a;
}

TEST_F(TextIndex, ASecondInstanceSeesWhatTheFirstCommitted)
{
    // Two instances over one root and data folder: each must see what the other committed, for put
    // and for remove alike.
    SqliteTextIndex writer(m_root, m_data);
    SqliteTextIndex reader(m_root, m_data);
    ASSERT_TRUE(writer.ready() && reader.ready()) << writer.error() << reader.error();
    const IndexedPicture shot = picture("2026-12-14", 60);
    add(writer, shot, { word("shared", 0, 0) });
    EXPECT_EQ(pathsOf(reader.search("shared", 10)), (std::vector{ shot.relativePath }));
    reader.remove({ shot.relativePath });
    EXPECT_FALSE(writer.contains(shot.relativePath));
}

// A process killed between two pictures, or in the middle of one, loses at most that one.
TEST_F(TextIndex, AKilledWriterLosesAtMostThePictureItWasWriting)
{
    // The child writes one byte to this pipe after each put that returned true, so the parent can
    // count how many pictures were reported stored.
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child only leaves its endless loop through _exit after a failure, which ends the copied
    // process without running destructors or exit handlers.
    if (child == 0) {
        ::close(acks[0]);
        SqliteTextIndex index(m_root, m_data, [](const std::string&) { return true; });
        for (int n = 0;; ++n) {
            std::vector<RecognizedWord> words;
            for (int w = 0; w < 100; ++w)
                words.push_back(word("w" + std::to_string(n) + "x" + std::to_string(w), w / 8, w));
            // n % 86400 keeps the second within one day.
            if (!index.put(picture("2026-12-14", n % 86400), words))
                ::_exit(1);
            if (::write(acks[1], "+", 1) != 1)
                ::_exit(1);
        }
    }
    ::close(acks[1]);
    int acked = 0;
    char byte = 0;
    // After 200 acknowledgements the child is killed wherever it happens to be, possibly in the
    // middle of a put.
    while (acked < 200 && ::read(acks[0], &byte, 1) == 1)
        ++acked;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that ended on its own failed a put or a write, and the count below would not mean
    // what the test needs.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";
    // Acknowledgements still in the pipe when the kill landed count too; the read reaches end of
    // file because the child is dead and the parent closed its own write end.
    while (::read(acks[0], &byte, 1) == 1)
        ++acked;
    ::close(acks[0]);

    SqliteTextIndex index(m_root, m_data, [](const std::string&) { return true; });
    ASSERT_TRUE(index.ready()) << index.error();
    EXPECT_TRUE(index.takeNotice().empty());
    const std::int64_t count = index.pictureCount();
    // Every acknowledged picture must have survived, plus at most the one in progress, and
    // reopening must have found nothing to set aside.
    EXPECT_GE(count, acked);
    EXPECT_LE(count, acked + 1);
    // The last word of the last acknowledged picture, e.g. "w199x99" when 200 were acknowledged,
    // must be found exactly once.
    EXPECT_EQ(index.search("w" + std::to_string(acked - 1) + "x99", 10).size(), 1u);
}

} // namespace

// The transfer history on both of its databases: SQLite in a file, and a
// real PostgreSQL server started for this run. Every case runs on both.
#include "app/commandline.h"
#include "app/historycommand.h"
#include "history/historyconnection.h"
#include "history/historydatabase.h"
#include "history/historyrecorder.h"
#include "history/historyschema.h"
#include "pgcluster.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>
#include <random>
#include <thread>

using namespace marbolt;
using marbolt::testing::PgCluster;

namespace {

PgCluster *cluster = nullptr;  // started once for the run, in main()

const QDateTime kMorning(QDate(2026, 12, 5), QTime(8, 0), Qt::UTC);

TransferRecord sendOf(const std::string &text, const QString &machine, QDateTime at)
{
    TransferRecord r;
    r.started = at;
    r.ended = at.addSecs(40);
    r.machine = machine;
    r.port = QStringLiteral("/dev/ttyS0");
    r.direction = RecordDirection::Send;
    r.outcome = RecordOutcome::Completed;
    r.text = text;
    r.bytes = static_cast<qint64>(text.size());
    return r;
}

// Shift-JIS of "荒加工" (rough cut), as a Japanese comment comes.
const std::string kRough = "\x8d\x72\x89\xc1\x8d\x48";

std::string twoPrograms()
{
    return "%\r\nO1234 (FLANGE " + kRough + ")\r\nG0 X10.\r\nM30\r\nO0055(DNC TEST)\r\nG1 Z-1. F100\r\nM30\r\n%\r\n";
}

long long countOf(HistoryDatabase &db, const QString &sql)
{
    QSqlQuery q(db.database());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

HistoryFilter filter(const std::function<void(HistoryFilter &)> &set)
{
    HistoryFilter f;
    set(f);
    return f;
}

enum class Backend { Sqlite, Postgres };

class History : public ::testing::TestWithParam<Backend> {
protected:
    // A fresh, empty history of the case's own.
    HistoryConnection place()
    {
        if (GetParam() == Backend::Sqlite)
            return *parseHistorySetting(dir_.filePath(QStringLiteral("h%1.sqlite").arg(++files_)), QString());
        EXPECT_TRUE(cluster && cluster->started()) << (cluster ? cluster->error().toStdString() : "no cluster");
        const QString name = PgCluster::freshName(QStringLiteral("history"));
        EXPECT_TRUE(cluster->createDatabase(name)) << cluster->error().toStdString();
        return *parseHistorySetting(cluster->setting(name), QString());
    }

    QTemporaryDir dir_;
    int files_ = 0;
    RecordOrigin origin_{QStringLiteral("tanaka"), QStringLiteral("office-pc"), QStringLiteral("marbolt")};
};

TEST_P(History, RecordsEachProgramOfATransferWithItsTextByteForByte)
{
    HistoryDatabase db;
    ASSERT_TRUE(db.open(place())) << db.error().toStdString();
    const auto id = db.record(sendOf(twoPrograms(), QStringLiteral("3号機 MC"), kMorning), origin_);
    ASSERT_TRUE(id) << db.error().toStdString();

    const auto all = db.find({});
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2u);
    const HistoryEntry &first = (*all)[0];
    EXPECT_EQ(first.transfer, *id);
    EXPECT_EQ(first.position, 0);
    EXPECT_EQ(first.program, 1234);
    EXPECT_EQ(first.comment, QStringLiteral("FLANGE 荒加工"));
    EXPECT_EQ(first.machine, QStringLiteral("3号機 MC"));
    EXPECT_EQ(first.port, QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(first.direction, RecordDirection::Send);
    EXPECT_EQ(first.outcome, RecordOutcome::Completed);
    EXPECT_EQ(first.started, kMorning);
    EXPECT_EQ(first.ended, kMorning.addSecs(40));
    EXPECT_EQ(first.bytes, static_cast<qint64>(twoPrograms().size()));
    EXPECT_EQ(first.user, QStringLiteral("tanaka"));
    EXPECT_EQ(first.host, QStringLiteral("office-pc"));
    EXPECT_EQ(first.via, QStringLiteral("marbolt"));
    EXPECT_EQ((*all)[1].position, 1);
    EXPECT_EQ((*all)[1].program, 55);
    EXPECT_EQ((*all)[1].comment, QStringLiteral("DNC TEST"));

    // Each program's own text, without the tape's "%" lines.
    EXPECT_EQ(db.content(first.content), "O1234 (FLANGE " + kRough + ")\r\nG0 X10.\r\nM30\r\n");
    EXPECT_EQ(first.size, static_cast<qint64>(db.content(first.content)->size()));
    EXPECT_EQ(db.content((*all)[1].content), "O0055(DNC TEST)\r\nG1 Z-1. F100\r\nM30\r\n");
    EXPECT_FALSE(db.content(QStringLiteral("0000")));
}

TEST_P(History, KeepsEachDistinctTextOnce)
{
    HistoryDatabase db;
    ASSERT_TRUE(db.open(place())) << db.error().toStdString();
    const std::string o1 = "O0001\r\nG0 X1.\r\nM30\r\n";
    const std::string o1b = "O0001\r\nG0 X2.\r\nM30\r\n";
    ASSERT_TRUE(db.record(sendOf("%\r\n" + o1 + "%\r\n", QStringLiteral("A"), kMorning), origin_));
    ASSERT_TRUE(db.record(sendOf(o1, QStringLiteral("B"), kMorning.addSecs(60)), origin_));
    ASSERT_TRUE(db.record(sendOf(o1b, QStringLiteral("A"), kMorning.addSecs(120)), origin_));
    EXPECT_EQ(countOf(db, QStringLiteral("SELECT COUNT(*) FROM contents")), 2);
    EXPECT_EQ(countOf(db, QStringLiteral("SELECT COUNT(*) FROM transfers")), 3);
    const auto o1History = db.find(filter([&](HistoryFilter &f) { f.program = 1; }));
    ASSERT_TRUE(o1History);
    ASSERT_EQ(o1History->size(), 3u);
    EXPECT_NE((*o1History)[0].content, (*o1History)[1].content);  // X2. is another version
    EXPECT_EQ((*o1History)[1].content, (*o1History)[2].content);  // the same with or without its "%" lines
}

TEST_P(History, FindsByMachineProgramAndTimeTheLatestFirst)
{
    HistoryDatabase db;
    ASSERT_TRUE(db.open(place())) << db.error().toStdString();
    // Five days of sends and receptions on two machines.
    for (int day = 0; day < 5; ++day) {
        const QDateTime at = kMorning.addDays(day);
        ASSERT_TRUE(db.record(sendOf("O1234\r\nG0 X" + std::to_string(day) + ".\r\n", QStringLiteral("MC1"), at), origin_));
        TransferRecord r = sendOf("O2000\r\nM30\r\n", QStringLiteral("MC2"), at.addSecs(3600));
        r.direction = RecordDirection::Receive;
        r.outcome = day == 2 ? RecordOutcome::Failed : RecordOutcome::Completed;
        ASSERT_TRUE(db.record(r, origin_));
    }
    // A piece of tape without an O-line.
    ASSERT_TRUE(db.record(sendOf("G0 X1.\r\n", QStringLiteral("MC1"), kMorning.addDays(9)), origin_));

    auto programs = [](const std::vector<HistoryEntry> &entries) {
        std::vector<QString> out;
        for (const HistoryEntry &e : entries)
            out.push_back(e.machine + u' ' + programText(e.program) + u' ' + e.started.toUTC().toString(QStringLiteral("MMdd-HH")));
        return out;
    };
    EXPECT_EQ(programs(*db.find(filter([&](HistoryFilter &f) { f.program = 1234; f.limit = 3; }))),
              (std::vector<QString>{"MC1 O1234 1209-08", "MC1 O1234 1208-08", "MC1 O1234 1207-08"}));
    EXPECT_EQ(programs(*db.find(filter([&](HistoryFilter &f) { f.machine = QStringLiteral("MC2"); f.from = kMorning.addDays(3); }))),
              (std::vector<QString>{"MC2 O2000 1209-09", "MC2 O2000 1208-09"}));
    // From the 6th to before the 7th: the day's two transfers, on both machines.
    EXPECT_EQ(programs(*db.find(filter([&](HistoryFilter &f) { f.from = kMorning.addDays(1).addSecs(-8 * 3600); f.until = kMorning.addDays(2).addSecs(-8 * 3600); }))),
              (std::vector<QString>{"MC2 O2000 1206-09", "MC1 O1234 1206-08"}));
    EXPECT_EQ(programs(*db.find(filter([&](HistoryFilter &f) { f.machine = QStringLiteral("MC1"); f.limit = 1; }))), (std::vector<QString>{"MC1 - 1214-08"}));
    EXPECT_TRUE(db.find(filter([&](HistoryFilter &f) { f.machine = QStringLiteral("MC3"); }))->empty());
    EXPECT_TRUE(db.find(filter([&](HistoryFilter &f) { f.program = 9999; }))->empty());
    const auto failed = *db.find(filter([&](HistoryFilter &f) { f.machine = QStringLiteral("MC2"); f.from = kMorning.addDays(2); f.until = kMorning.addDays(3); }));
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].outcome, RecordOutcome::Failed);
    EXPECT_EQ(failed[0].direction, RecordDirection::Receive);
}

TEST_P(History, BringsAnOlderHistoryUpToDateAndLeavesANewerOneAlone)
{
    const HistoryConnection at = place();
    {
        // A history as the first version wrote it.
        HistoryDatabase v1;
        ASSERT_TRUE(v1.open(at, 1)) << v1.error().toStdString();
        EXPECT_EQ(historySchemaVersion(v1.database()), 1);
        QSqlQuery q(v1.database());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO contents VALUES ('abc', 6, 'O0007\n')")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO transfers (started, ended, machine, port, direction, outcome, bytes, "
                                          "user_name, host, detail) VALUES (1000, 2000, 'OLD', 'COM1', 'send', 'completed', "
                                          "6, 'sato', 'pc1', '')")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO transfer_programs VALUES ((SELECT MAX(id) FROM transfers), 0, 7, '', 'abc')")));
    }
    HistoryDatabase db;
    ASSERT_TRUE(db.open(at)) << db.error().toStdString();
    EXPECT_EQ(historySchemaVersion(db.database()), kHistorySchemaVersion);
    const auto old = db.find(filter([&](HistoryFilter &f) { f.program = 7; }));
    ASSERT_TRUE(old);
    ASSERT_EQ(old->size(), 1u);
    EXPECT_EQ((*old)[0].machine, QStringLiteral("OLD"));
    EXPECT_EQ((*old)[0].user, QStringLiteral("sato"));
    EXPECT_EQ((*old)[0].via, QString());
    ASSERT_TRUE(db.record(sendOf("O0007\r\nM30\r\n", QStringLiteral("NEW"), kMorning), origin_));
    EXPECT_EQ(db.find(filter([&](HistoryFilter &f) { f.program = 7; }))->size(), 2u);
    // Opening again changes nothing.
    db.close();
    ASSERT_TRUE(db.open(at)) << db.error().toStdString();
    EXPECT_EQ(db.find(filter([&](HistoryFilter &f) { f.program = 7; }))->size(), 2u);

    // A newer program's history: refused, and left as it was.
    QSqlQuery(db.database()).exec(QStringLiteral("UPDATE history_schema SET version = %1").arg(kHistorySchemaVersion + 1));
    db.close();
    EXPECT_FALSE(db.open(at));
    EXPECT_TRUE(db.error().contains(QStringLiteral("新しい版 (%1)").arg(kHistorySchemaVersion + 1))) << db.error().toStdString();
}

TEST_P(History, TwoWritersAtOnceLoseNothing)
{
    // The window and the DNC server, or two PCs, record at the same time.
    const HistoryConnection at = place();
    {
        HistoryDatabase db;  // made once, before the writers race
        ASSERT_TRUE(db.open(at)) << db.error().toStdString();
    }
    constexpr int kEach = 40;
    auto writer = [&](QString machine, std::atomic<int> &written) {
        HistoryDatabase db;
        if (!db.open(at))
            return;
        for (int i = 0; i < kEach; ++i) {
            const std::string text = "O" + std::to_string(100 + i) + "\r\n(" + machine.toStdString() + ")\r\nM30\r\n";
            if (db.record(sendOf(text, machine, kMorning.addSecs(i)), origin_))
                ++written;
        }
    };
    std::atomic<int> a{0}, b{0};
    std::thread ta(writer, QStringLiteral("A"), std::ref(a));
    std::thread tb(writer, QStringLiteral("B"), std::ref(b));
    ta.join();
    tb.join();
    EXPECT_EQ(a.load(), kEach);
    EXPECT_EQ(b.load(), kEach);
    HistoryDatabase db;
    ASSERT_TRUE(db.open(at));
    EXPECT_EQ(db.find(filter([&](HistoryFilter &f) { f.machine = QStringLiteral("A"); }))->size(), static_cast<std::size_t>(kEach));
    EXPECT_EQ(db.find(filter([&](HistoryFilter &f) { f.machine = QStringLiteral("B"); }))->size(), static_cast<std::size_t>(kEach));
    EXPECT_EQ(countOf(db, QStringLiteral("SELECT COUNT(*) FROM contents")), 2 * kEach);
}

TEST_P(History, TheRecorderWaitsForADatabaseThatIsAwayAndLosesNothing)
{
    // A history that cannot be reached yet: a folder still missing, a
    // database not yet made.
    HistoryConnection at;
    QString pgName;
    if (GetParam() == Backend::Sqlite) {
        at = *parseHistorySetting(dir_.filePath(QStringLiteral("later/h.sqlite")), QString());
    } else {
        pgName = PgCluster::freshName(QStringLiteral("later"));
        at = *parseHistorySetting(cluster->setting(pgName), QString());
    }
    HistoryRecorder recorder(at, origin_);
    QSignalSpy failed(&recorder, &HistoryRecorder::failed);
    QSignalSpy recovered(&recorder, &HistoryRecorder::recovered);
    recorder.record(sendOf("O0001\r\nM30\r\n", QStringLiteral("MC"), kMorning));
    recorder.record(sendOf("O0002\r\nM30\r\n", QStringLiteral("MC"), kMorning.addSecs(1)));
    EXPECT_FALSE(recorder.flush(300));
    EXPECT_TRUE(failed.wait(2000) || failed.count() == 1);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(recorder.pending(), 2u);
    EXPECT_FALSE(failed.isEmpty() || failed.first().first().toString().isEmpty());

    // The database comes; the records follow in order at the next try.
    if (GetParam() == Backend::Sqlite)
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("later"))));
    else
        ASSERT_TRUE(cluster->createDatabase(pgName)) << cluster->error().toStdString();
    ASSERT_TRUE(recorder.flush(8000));
    EXPECT_EQ(recorder.pending(), 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(recovered.count(), 1);
    EXPECT_EQ(failed.count(), 1);  // told once for the whole stretch
    HistoryDatabase db;
    ASSERT_TRUE(db.open(at));
    const auto entries = *db.find({});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].program, 2);
    EXPECT_EQ(entries[1].program, 1);
    EXPECT_LT(entries[1].transfer, entries[0].transfer);
}

// A program that ends while its history is away keeps the records that
// wait as files; the next recorder on the PC writes them, once.
TEST_P(History, RecordsLeftAtTheEndWaitInFilesForTheNextStart)
{
    HistoryConnection at;
    QString pgName;
    if (GetParam() == Backend::Sqlite) {
        at = *parseHistorySetting(dir_.filePath(QStringLiteral("away/h.sqlite")), QString());
    } else {
        pgName = PgCluster::freshName(QStringLiteral("away"));
        at = *parseHistorySetting(cluster->setting(pgName), QString());
    }
    const QString folder = dir_.filePath(QStringLiteral("pending"));
    {
        HistoryRecorder recorder(at, origin_, folder);
        recorder.record(sendOf("O0001\r\nM30\r\n", QStringLiteral("MC"), kMorning));
        recorder.record(sendOf("O0002\r\nM30\r\n", QStringLiteral("MC"), kMorning.addSecs(1)));
        EXPECT_FALSE(recorder.flush(200));
    }
    QDir pending(folder);
    EXPECT_EQ(pending.entryList(QDir::Files).size(), 2);
    // One more, held by a process that died holding it; and one a live
    // process (here: init) holds, which is left to it.
    {
        HistoryRecorder other(at, RecordOrigin{QStringLiteral("sato"), QStringLiteral("pc2"), QStringLiteral("marbolt-dnc")},
                              dir_.filePath(QStringLiteral("elsewhere")));
        other.record(sendOf("O0003\r\nM30\r\n", QStringLiteral("MC"), kMorning.addSecs(2)));
        other.record(sendOf("O0004\r\nM30\r\n", QStringLiteral("MC"), kMorning.addSecs(3)));
    }
    QStringList elsewhere = QDir(dir_.filePath(QStringLiteral("elsewhere"))).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(elsewhere.size(), 2);
    ASSERT_TRUE(QFile::rename(dir_.filePath(QStringLiteral("elsewhere/")) + elsewhere[0],
                              pending.filePath(elsewhere[0] + QStringLiteral(".taken-999999999"))));
    ASSERT_TRUE(QFile::rename(dir_.filePath(QStringLiteral("elsewhere/")) + elsewhere[1],
                              pending.filePath(elsewhere[1] + QStringLiteral(".taken-1"))));

    if (GetParam() == Backend::Sqlite)
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("away"))));
    else
        ASSERT_TRUE(cluster->createDatabase(pgName)) << cluster->error().toStdString();
    {
        HistoryRecorder next(at, origin_, folder);
        EXPECT_TRUE(next.flush(8000));
    }
    EXPECT_EQ(pending.entryList(QDir::Files), QStringList{elsewhere[1] + QStringLiteral(".taken-1")});
    HistoryDatabase db;
    ASSERT_TRUE(db.open(at));
    const auto entries = *db.find(HistoryFilter{});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].program, 3);
    EXPECT_EQ(entries[0].via, QStringLiteral("marbolt-dnc"));  // as it was recorded, not as it was written
    EXPECT_EQ(entries[0].user, QStringLiteral("sato"));
    EXPECT_EQ(entries[1].program, 2);
    EXPECT_EQ(entries[2].program, 1);
    EXPECT_EQ(entries[2].started, kMorning);
}

// The recording process is killed with SIGKILL at random moments, many
// times over; the history is whole after each: every transfer the
// process had committed is there with all of its programs and texts, and
// nothing half-written is.
TEST_P(History, SurvivesKillNineAtAnyMoment)
{
    constexpr int kKillRounds = 25;
    const HistoryConnection at = place();
    const QString setting =
        GetParam() == Backend::Sqlite ? at.file : cluster->setting(at.database);
    std::mt19937 random(20261210);
    int committedBefore = 0;
    int kills = 0;
    int inFlight = 0;  // kills that came between a commit and its telling
    for (int round = 0; round < kKillRounds; ++round) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--record-until-killed"), setting});
        ASSERT_TRUE(child.waitForStarted());
        // Wait for the first commit of this round, then kill within the next 0-60 ms.
        int committed = committedBefore;
        QByteArray told;
        while (committed == committedBefore && child.state() == QProcess::Running) {
            child.waitForReadyRead(5000);
            told += child.readAllStandardOutput();
            const auto lines = told.split('\n');
            for (const QByteArray &line : lines)
                if (line.startsWith("committed "))
                    committed = std::max(committed, line.mid(10).toInt());
        }
        ASSERT_GT(committed, committedBefore) << "the child committed nothing: " << child.readAllStandardError().toStdString();
        QThread::msleep(std::uniform_int_distribution<int>(0, 60)(random));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(5000));
        ++kills;
        told += child.readAllStandardOutput();
        for (const QByteArray &line : told.split('\n'))
            if (line.startsWith("committed "))
                committed = std::max(committed, line.mid(10).toInt());

        HistoryDatabase db;
        ASSERT_TRUE(db.open(at)) << db.error().toStdString();
        if (db.dialect() == HistoryDialect::Sqlite) {
            QSqlQuery q(db.database());
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok"));
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA foreign_key_check")));
            EXPECT_FALSE(q.next()) << "a program points at a missing transfer or text";
        }
        const long long transfers = countOf(db, QStringLiteral("SELECT COUNT(*) FROM transfers"));
        // What was told committed is there; at most the one being
        // committed when the kill came is there besides.
        EXPECT_GE(transfers, committed);
        EXPECT_LE(transfers, committed + 1);
        inFlight += transfers == committed + 1;
        // Every transfer whole: its three programs, each with its text.
        EXPECT_EQ(countOf(db, QStringLiteral("SELECT COUNT(*) FROM transfer_programs")), 3 * transfers);
        EXPECT_EQ(countOf(db, QStringLiteral("SELECT COUNT(*) FROM transfer_programs p LEFT JOIN contents c "
                                             "ON c.hash = p.content WHERE c.hash IS NULL")),
                  0);
        const auto latest = db.find(filter([&](HistoryFilter &f) { f.limit = 9; }));
        ASSERT_TRUE(latest);
        for (const HistoryEntry &e : *latest)
            EXPECT_EQ(static_cast<qint64>(db.content(e.content).value_or(std::string()).size()), e.size) << db.error().toStdString();
        committedBefore = static_cast<int>(transfers);
    }
    EXPECT_EQ(kills, kKillRounds);
    std::printf("%d kills, %d transfers whole, %d kills between a commit and its telling\n", kills, committedBefore,
                inFlight);
}

// What a file handle got, as text.
std::string readBack(std::FILE *f)
{
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, n);
    return text;
}

// marbolt --history reads the history the settings name, whichever it is,
// and prints the same from both.
TEST_P(History, TheCommandPrintsTheHistoryTheSettingsName)
{
    QTemporaryDir folder;
    const AppPaths paths = AppPaths::inFolder(folder.path());
    HistoryConnection at;
    if (GetParam() == Backend::Sqlite) {
        at = *parseHistorySetting(QString(), defaultHistoryFile(paths.storageFile(QStringLiteral(".ini"))));
        QFile(paths.storageFile(QStringLiteral(".ini"))).open(QIODevice::WriteOnly);
    } else {
        at = place();
        QFile ini(paths.storageFile(QStringLiteral(".ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[MARBOLT]\r\nHISTORY=" + cluster->setting(at.database).toUtf8() + "\r\n");
    }
    auto run = [&](CommandLine::History query, std::string &out, std::string &err) {
        std::FILE *o = std::tmpfile();
        std::FILE *e = std::tmpfile();
        const int rc = runHistoryCommand(query, paths, o, e);
        out = readBack(o);
        err = readBack(e);
        std::fclose(o);
        std::fclose(e);
        return rc;
    };
    std::string out, err;
    if (GetParam() == Backend::Sqlite) {
        EXPECT_EQ(run({}, out, err), 1);  // nothing recorded yet: no file either
        EXPECT_NE(err.find("まだありません"), std::string::npos) << err;
    }
    {
        HistoryDatabase db;
        ASSERT_TRUE(db.open(at)) << db.error().toStdString();
        ASSERT_TRUE(db.record(sendOf(twoPrograms(), QStringLiteral("3号機"), kMorning), origin_));
        TransferRecord back = sendOf("O1234 (FLANGE)\r\nG0 X11.\r\nM30\r\n", QStringLiteral("3号機"), kMorning.addDays(1));
        back.direction = RecordDirection::Receive;
        back.outcome = RecordOutcome::Cancelled;
        back.detail = QStringLiteral("パリティエラー 1 バイト");
        ASSERT_TRUE(db.record(back, origin_));
        ASSERT_TRUE(db.record(sendOf("O0055\r\nM30\r\n", QStringLiteral("5号機"), kMorning.addDays(2)), origin_));
    }

    CommandLine::History o1234;
    o1234.program = QStringLiteral("O1234");
    ASSERT_EQ(run(o1234, out, err), 0) << err;
    const QStringList lines = QString::fromStdString(out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << out;
    EXPECT_EQ(lines[0], QStringLiteral("日時\t機械\t方向\tプログラム\tコメント\t結果\tバイト\t記録者\t版"));
    const QString day1 = kMorning.addDays(1).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(lines[1].startsWith(day1 + QStringLiteral("\t3号機\t受信\tO1234\tFLANGE\t中断 (パリティエラー 1 バイト)\t30\t"
                                                          "tanaka@office-pc (marbolt)\t")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\t送信\tO1234\tFLANGE 荒加工\t完了\t")));

    // A version printed whole, byte for byte, by the first letters of its name.
    const QString version = lines[2].section(u'\t', 8);
    EXPECT_EQ(version.size(), kShortVersion);
    CommandLine::History show;
    show.show = version.left(8);
    ASSERT_EQ(run(show, out, err), 0) << err;
    EXPECT_EQ(out, "O1234 (FLANGE " + kRough + ")\r\nG0 X10.\r\nM30\r\n");
    show.show = QStringLiteral("ffffff00");
    EXPECT_EQ(run(show, out, err), 1);

    CommandLine::History machine5;
    machine5.machine = QStringLiteral("5号機");
    machine5.to = kMorning.addDays(2).toLocalTime().date().toString(Qt::ISODate);
    ASSERT_EQ(run(machine5, out, err), 0) << err;
    EXPECT_EQ(QString::fromStdString(out).count(u'\n'), 2);
    machine5.to = kMorning.addDays(1).toLocalTime().date().toString(Qt::ISODate);
    EXPECT_EQ(run(machine5, out, err), 1);
    EXPECT_NE(err.find("該当する送受信はありません"), std::string::npos);

    CommandLine::History latest;
    latest.limit = 2;
    ASSERT_EQ(run(latest, out, err), 0);
    EXPECT_EQ(QString::fromStdString(out).count(u'\n'), 3);
}

INSTANTIATE_TEST_SUITE_P(Back, History, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto &info) { return info.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

TEST(HistoryPrograms, AreCutAtTheirOLinesWithoutTheTapesMarks)
{
    const auto programs = recordedPrograms("\r\n%\r\n\r\nO0001(A)\r\nM30\r\n\r\n:0002 ( B ) (C)\r\nM30\r\n%\r\n\r\n");
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].number, 1);
    EXPECT_EQ(programs[0].comment, QStringLiteral("A"));
    EXPECT_EQ(programs[0].text, "O0001(A)\r\nM30\r\n\r\n");
    EXPECT_EQ(programs[1].number, 2);
    EXPECT_EQ(programs[1].comment, QStringLiteral("B"));
    EXPECT_EQ(programs[1].text, ":0002 ( B ) (C)\r\nM30\r\n");

    // Text before the first O-line is a piece of its own; a lone "%" is none.
    const auto loose = recordedPrograms("G0 X1.\r\nO0003\r\nM30");
    ASSERT_EQ(loose.size(), 2u);
    EXPECT_FALSE(loose[0].number);
    EXPECT_EQ(loose[0].text, "G0 X1.\r\n");
    EXPECT_EQ(loose[1].text, "O0003\r\nM30");
    EXPECT_TRUE(recordedPrograms("%\r\n\r\n%").empty());
    // An unclosed comment reaches to the line's end.
    EXPECT_EQ(recordedPrograms("O0004 (NO END\r\n")[0].comment, QStringLiteral("NO END"));
}

TEST(HistorySetting, NamesAFileOrAPostgresqlServer)
{
    EXPECT_EQ(parseHistorySetting(QString(), QStringLiteral("/c/h.sqlite"))->file, QStringLiteral("/c/h.sqlite"));
    EXPECT_EQ(parseHistorySetting(QStringLiteral(" /srv/shop.sqlite "), QString())->file, QStringLiteral("/srv/shop.sqlite"));

    const auto pg = parseHistorySetting(QStringLiteral("postgresql://dnc:s%40cret@db.shop.lan:5433/marbolt"), QString());
    ASSERT_TRUE(pg);
    EXPECT_EQ(pg->kind, HistoryConnection::Kind::Postgres);
    EXPECT_EQ(pg->host, QStringLiteral("db.shop.lan"));
    EXPECT_EQ(pg->port, 5433);
    EXPECT_EQ(pg->user, QStringLiteral("dnc"));
    EXPECT_EQ(pg->password, QStringLiteral("s@cret"));
    EXPECT_EQ(pg->database, QStringLiteral("marbolt"));
    EXPECT_EQ(describe(*pg), QStringLiteral("postgresql://dnc@db.shop.lan:5433/marbolt"));

    const auto socket = parseHistorySetting(QStringLiteral("postgresql:///hist?host=/run/postgresql&connect_timeout=2"), QString());
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->host, QStringLiteral("/run/postgresql"));
    EXPECT_EQ(socket->port, 5432);
    EXPECT_EQ(socket->connectTimeoutSeconds, 2);
    EXPECT_EQ(describe(*socket), QStringLiteral("postgresql:///hist?host=/run/postgresql"));

    QString why;
    EXPECT_FALSE(parseHistorySetting(QStringLiteral("postgresql://db.shop.lan/"), QString(), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("データベース名"))) << why.toStdString();
    EXPECT_FALSE(parseHistorySetting(QStringLiteral("postgresql:///h?sslmode=require"), QString(), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("sslmode"))) << why.toStdString();
    EXPECT_FALSE(parseHistorySetting(QStringLiteral("postgresql:///h?port=99999"), QString(), &why));
}

// The child of the kill test: records transfers of three programs each,
// telling each commit on standard output, until it is killed.
int recordUntilKilled(const QString &setting)
{
    const auto at = parseHistorySetting(setting, QString());
    HistoryDatabase db;
    if (!at || !db.open(*at)) {
        std::fprintf(stderr, "%s\n", qPrintable(db.error()));
        return 1;
    }
    const qint64 base = QDateTime::currentMSecsSinceEpoch();
    long long done = 0;
    {
        QSqlQuery q(db.database());
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM transfers")) && q.next())
            done = q.value(0).toLongLong();
    }
    for (long long i = done;; ++i) {
        // Texts of some size, new every time, so that each transfer writes
        // pages of its own.
        std::string text = "%\r\n";
        for (int p = 0; p < 3; ++p) {
            text += "O" + std::to_string(1000 + p) + " (RUN " + std::to_string(i) + ")\r\n";
            for (int line = 0; line < 200; ++line)
                text += "G1 X" + std::to_string(i % 997) + "." + std::to_string(line) + " Y-" + std::to_string(p) + ".5 F300\r\n";
            text += "M30\r\n";
        }
        text += "%\r\n";
        if (!db.record(sendOf(text, QStringLiteral("KILL"), QDateTime::fromMSecsSinceEpoch(base + i)),
                       RecordOrigin{QStringLiteral("u"), QStringLiteral("h"), QStringLiteral("t")})) {
            std::fprintf(stderr, "%s\n", qPrintable(db.error()));
            return 1;
        }
        std::printf("committed %lld\n", i + 1);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--record-until-killed")
        return recordUntilKilled(QString::fromLocal8Bit(argv[2]));
    ::testing::InitGoogleTest(&argc, argv);
    PgCluster pg;
    cluster = &pg;
    if (!pg.started())
        std::fprintf(stderr, "PostgreSQL did not start: %s\n", qPrintable(pg.error()));
    const int result = RUN_ALL_TESTS();
    cluster = nullptr;
    return result;
}

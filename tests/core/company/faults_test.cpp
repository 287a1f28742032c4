// The faults of a sync against the real server: no server, passwords, roles without a right, the
// server gone in the middle, the program killed in the middle; and the field role's refusals.
#include "company_test_util.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorsan::company::test {
namespace {

std::string uniqueRole(const char* base) {
    return base + std::to_string(::getpid());
}

// A login role of the group `group` (made once per program).
std::string loginRole(const char* base, const char* group) {
    const std::string name = uniqueRole(base);
    superuser("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '" + name +
              "') THEN CREATE ROLE " + name + " LOGIN PASSWORD 'right' IN ROLE " + group +
              "; END IF; END $$");
    return name;
}

ServerStatus asRole(const std::string& role, const std::string& archive, const std::string& sql) {
    PgSession s;
    if (auto st = s.connect(server()->conninfo(role, archive)); !st) return st;
    return s.exec(sql);
}

TEST(Faults, AServerThatIsNotThereIsNamed) {
    PgSession s;
    const ServerStatus st =
        s.connect("host=/nonexistent port=5432 user=postgres dbname=postgres connect_timeout=2");
    EXPECT_EQ(st.fault, ServerFault::Unreachable) << st.detail;
    EXPECT_EQ(st.message(), "Сервер недоступен.");
}

TEST(Faults, ADatabaseWithoutTheArchiveIsNamed) {
    ASSERT_TRUE(superuser("CREATE DATABASE empty" + std::to_string(::getpid())));
    Db d;
    const SyncReport r = syncDb(d, "empty" + std::to_string(::getpid()));
    EXPECT_EQ(r.status.fault, ServerFault::NoArchive) << r.status.detail;
}

struct Hba {
    explicit Hba(const std::string& lines) { EXPECT_TRUE(server()->setHba(lines)); }
    ~Hba() { server()->setHba("local all all trust\n"); }
};

TEST(Faults, PasswordMissingWrongAndTakenFromThePasswordFile) {
    const std::string a = freshArchive();
    const std::string role = loginRole("pw_field", "vorsan_field");
    Hba hba("local all " + role + " scram-sha-256\nlocal all all trust\n");
    wells::test::TempDir tmp;
    const std::string none = tmp.file("no-pgpass"), pgpass = tmp.file("pgpass");
    ::setenv("PGPASSFILE", none.c_str(), 1);
    PgSession s;
    EXPECT_EQ(s.connect(server()->conninfo(role, a)).fault, ServerFault::NeedsPassword);
    EXPECT_EQ(s.connect(server()->conninfo(role, a), std::string("wrong")).fault, ServerFault::WrongPassword);
    EXPECT_TRUE(s.connect(server()->conninfo(role, a), std::string("right")));
    std::ofstream(pgpass) << "*:*:*:" << role << ":right\n";
    ::chmod(pgpass.c_str(), 0600);
    ::setenv("PGPASSFILE", pgpass.c_str(), 1);
    Db d;
    ASSERT_TRUE(d.add("Южное", minutes(0, 10), 5, 7).ok);
    EXPECT_EQ(syncDb(d, a, {}, role).pushed.rows, 10u);
    ::unsetenv("PGPASSFILE");
}

TEST(Faults, ASavedConnectionStringMayNotHoldAPassword) {
    EXPECT_EQ(checkSavedConninfo("host=office user=ivanov password=secret").fault,
              ServerFault::PasswordSaved);
    EXPECT_EQ(checkSavedConninfo("postgresql://ivanov:secret@office/archive").fault,
              ServerFault::PasswordSaved);
    EXPECT_TRUE(checkSavedConninfo("host=office user=ivanov dbname=archive sslmode=verify-full"));
    EXPECT_TRUE(checkSavedConninfo("service=office"));
    EXPECT_EQ(checkSavedConninfo("host='office").fault, ServerFault::BadConninfo);
}

class FieldRoleRefusals : public ::testing::TestWithParam<const char*> {};

TEST_P(FieldRoleRefusals, TheServerRefusesAndTheRowsStay) {
    const std::string a = freshArchive();
    Db d;
    ASSERT_TRUE(d.add("Южное", minutes(0, 10), 5, 7).ok);
    const std::string field = loginRole("field", "vorsan_field");
    ASSERT_TRUE(syncDb(d, a, {}, field).status);
    const ServerStatus st = asRole(field, a, GetParam());
    EXPECT_EQ(st.fault, ServerFault::NoRights) << st.detail;
    EXPECT_EQ(serverRows(a), 10);
    EXPECT_EQ(serverCount(a, "SELECT count(*) FROM vorsan.snapshots"), 1);
    EXPECT_EQ(serverCount(a, "SELECT count(*) FROM vorsan.wells"), 1);
}

INSTANTIATE_TEST_SUITE_P(Statements, FieldRoleRefusals,
                         ::testing::Values("DELETE FROM vorsan.journal_rows",
                                           "UPDATE vorsan.journal_rows SET sop = 0",
                                           "TRUNCATE vorsan.journal_rows", "DELETE FROM vorsan.snapshots",
                                           "UPDATE vorsan.snapshots SET generation = 3",
                                           "DELETE FROM vorsan.wells", "UPDATE vorsan.wells SET pad = 0",
                                           "DELETE FROM vorsan.archive"));

TEST(Faults, TheAdminRoleMayChangeTheArchive) {
    const std::string a = freshArchive();
    Db d;
    ASSERT_TRUE(d.add("Южное", minutes(0, 10), 5, 7).ok);
    ASSERT_TRUE(syncDb(d, a).status);
    EXPECT_TRUE(
        asRole(loginRole("admin", "vorsan_admin"), a, "DELETE FROM vorsan.journal_rows WHERE sop >= 0"));
    EXPECT_EQ(serverRows(a), 0);
}

TEST(Faults, ARevokedRightStopsTheSyncAndTheNextOneCompletesIt) {
    const std::string a = freshArchive();
    const std::string field = loginRole("field", "vorsan_field");
    Db d;
    ASSERT_TRUE(d.add("Южное", minutes(0, 10), 5, 7).ok);
    ASSERT_TRUE(syncDb(d, a, {}, field).status);
    ASSERT_TRUE(d.add("Южное", minutes(0, 30), 5, 7).ok);
    ASSERT_TRUE(superuser("REVOKE INSERT ON vorsan.journal_rows FROM vorsan_field", a));
    const SyncReport refused = syncDb(d, a, {}, field);
    EXPECT_EQ(refused.status.fault, ServerFault::NoRights) << refused.status.detail;
    EXPECT_EQ(refused.status.message(), "Нет прав на сервере для этой операции.");
    EXPECT_EQ(serverRows(a), 10);
    ASSERT_TRUE(superuser("GRANT INSERT ON vorsan.journal_rows TO vorsan_field", a));
    EXPECT_EQ(syncDb(d, a, {}, field).pushed.rows, 20u);
}

// Stops the server for good after `batches` batches of the sync it watches.
struct StopServerAfter : SyncObserver {
    int batches;
    explicit StopServerAfter(int n) : batches(n) {}
    void progress(std::string_view, std::size_t, std::size_t) override {
        if (--batches == 0) server()->stop("immediate");
    }
};

void addWells(Db& d, int count, int rows) {
    for (int w = 1; w <= count; ++w)
        ASSERT_TRUE(d.add("Южное", minutes(0, rows + w), 5, std::uint16_t(w)).ok);
}

TEST(Faults, AServerGoneInTheMiddleIsReportedAndTheNextSyncCompletes) {
    const std::string a = freshArchive();
    Db A, B;
    addWells(A, 6, 30);
    SyncOptions small;
    small.batchRows = 20;
    StopServerAfter pushStop(2);
    const SyncReport cut = syncDb(A, a, small, "postgres", &pushStop);
    EXPECT_EQ(cut.status.fault, ServerFault::ConnectionLost) << cut.status.detail;
    EXPECT_EQ(cut.status.message(), "Связь с сервером прервана.");
    ASSERT_TRUE(server()->start());
    EXPECT_LT(serverRows(a), 201);
    ASSERT_TRUE(syncDb(A, a, small).status);
    EXPECT_EQ(serverRows(a), 201);
    StopServerAfter pullStop(3);
    EXPECT_EQ(syncDb(B, a, small, "postgres", &pullStop).status.fault, ServerFault::ConnectionLost);
    ASSERT_TRUE(server()->start());
    EXPECT_LT(localRows(B).size(), 201u);
    ASSERT_TRUE(syncDb(B, a, small).status);
    EXPECT_EQ(localRows(B), localRows(A));
}

// Runs a sync of the database in `dir` in a child process and kills it with SIGKILL once it has
// finished `batches` batches (in the middle of the next one).
void killedSync(const std::string& dir, const std::string& archive, int batches) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(p[0]);
        wells::Outcome o;
        auto db = wells::WellDatabase::open(dir, ',', o);
        PgSession s;
        if (!db || !s.connect(server()->conninfo("postgres", archive))) ::_exit(2);
        struct Tell : SyncObserver {
            int fd = -1;
            void progress(std::string_view, std::size_t, std::size_t) override { (void)!::write(fd, "x", 1); }
        } tell;
        tell.fd = p[1];
        SyncOptions small;
        small.batchRows = 7;
        syncWithArchive(*db, s, small, &tell);
        ::_exit(0);
    }
    ::close(p[1]);
    char c;
    for (int i = 0; i < batches && ::read(p[0], &c, 1) == 1; ++i) {
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(p[0]);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the sync ended before it was killed";
}

TEST(Faults, KilledDuringPushAndPullTheNextSyncCompletesTheWork) {
    const std::string a = freshArchive();
    Db A, B;
    addWells(A, 8, 40); // 8 * 40 + 36 rows in batches of 7
    const std::size_t total = localRows(A).size();
    const std::string dirA = A.dir(), dirB = B.dir();
    A.db.reset();
    B.db.reset();
    for (int batches : {1, 5, 20})
        killedSync(dirA, a, batches);
    EXPECT_LT(serverRows(a), (long long)total);
    wells::Outcome o;
    A.db = wells::WellDatabase::open(dirA, ',', o);
    ASSERT_TRUE(A.db);
    ASSERT_TRUE(syncDb(A, a).status);
    EXPECT_EQ(serverRows(a), (long long)total);
    for (int batches : {1, 5, 20})
        killedSync(dirB, a, batches);
    B.db = wells::WellDatabase::open(dirB, ',', o);
    ASSERT_TRUE(B.db);
    EXPECT_LT(localRows(B).size(), total);
    ASSERT_TRUE(syncDb(B, a).status);
    EXPECT_EQ(localRows(B), localRows(A));
    EXPECT_EQ(serverRows(a), (long long)total);
}

} // namespace
} // namespace vorsan::company::test

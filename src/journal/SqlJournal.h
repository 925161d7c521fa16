#pragma once

#include "journal/Journal.h"
#include "run/SystemClock.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QJsonObject>
#include <QString>

#include <map>
#include <memory>

namespace qd::journal {

// The journal through Qt SQL: SQLite for one lab (a file; WAL, full
// synchronisation, so a committed batch survives a crash of the machine) or
// PostgreSQL for several servers sharing one journal
// ("postgresql://USER[:PASSWORD]@HOST[:PORT]/DB"). The one-open-sitting rule
// is a unique index over the open sittings, so it holds across servers.
class SqlJournal : public Journal
{
public:
    // Opens (and if need be creates) the journal named by `location`; a fault
    // names what failed. `server` tags what this process writes.
    static Result<std::unique_ptr<SqlJournal>> open(const std::string& location,
                                                    const std::string& server);
    ~SqlJournal() override;

    bool isPostgres() const { return m_postgres; }

    Status begin() override;
    Status commit() override;
    void rollback() override;
    bool inBatch() const override { return m_inBatch; }
    Status limitWaits(int ms) override;
    JournalHealth watch() override;
    JournalHealth health() const override { return m_health; }
    // SQLite's data version of this connection; PostgreSQL cannot tell.
    std::optional<int64_t> changeMark() override;
    // The clock of the reconnection's backoff (tests).
    void setClock(const Clock& clock) { m_clock = &clock; }

    std::optional<Sitting> openSitting(const std::string& student) override;
    std::optional<Sitting> latestSitting(const std::string& student) override;
    std::vector<Sitting> openOnComputer(const std::string& computer,
                                        const std::string& address) override;
    int finishedCount(const std::string& student) override;
    std::optional<int64_t> insertSitting(const Sitting& s) override;
    bool progress(int64_t id, int answered, bool lastRight, double score, int64_t now,
                  const std::string& address) override;
    void touch(int64_t id, int64_t now, const std::string& address) override;
    void finish(int64_t id, int answered, bool lastRight, int percent, std::optional<double> score,
                const std::string& grade, const std::string& report,
                const std::vector<AnswerRow>& rows, int64_t now) override;
    void recordClaim(int64_t id, const FinalClaim& claim, int64_t now) override;
    void flag(int64_t id, const std::string& kind, int64_t now) override;
    std::optional<int64_t> addIncident(const Incident& incident) override;
    void repeatIncident(int64_t id, int times, int64_t lastAt) override;

    Result<bool> release(const std::string& student, int64_t now) override;
    Result<bool> stop(const std::string& student, int64_t now) override;
    Result<bool> move(const std::string& student, int64_t now) override;
    void rebind(int64_t id, const std::string& computer, const std::string& address,
                int64_t now) override;
    int incidentCount(const std::string& kind, const std::string& student, int64_t since) override;
    Result<std::vector<Sitting>> sittings() override;
    Result<std::vector<Incident>> incidents(int limit) override;
    Result<std::vector<std::string>> reports(const std::string& student) override;
    Result<std::vector<AnswerRow>> answers() override;

    // The reports of every finished sitting (id, report), by id.
    Result<std::vector<std::pair<int64_t, std::string>>> finishedReports();

    // Walks every chain and replays its events against the tables (see
    // JournalChain.h). `broken` names the first event that breaks a chain,
    // or the first row that differs from what the events wrote.
    struct ChainCheck
    {
        struct Chain
        {
            std::string name;
            int64_t events = 0;
            std::string head; // the last value, hex
        };
        std::vector<Chain> chains;
        std::optional<std::string> broken;
    };
    Result<ChainCheck> verifyChains();

private:
    SqlJournal(QString connection, bool postgres, std::string server);
    Status createSchema();
    // Adds the columns a journal made by an earlier version lacks.
    Status addMissingColumns();
    // Closes the student's open sitting in `state`, chained as `event`;
    // false when none.
    // The student's open sitting and the chain it belongs to, in a batch
    // begun here (rolled back when there is none or on a fault).
    Result<std::optional<std::pair<qint64, QString>>> openForCommand(const std::string& student);
    Result<bool> close(const std::string& student, const char* state, const char* event,
                       int64_t now);
    // A prepared statement, made once per text.
    QSqlQuery& query(const char* sql);
    // BEGIN, COMMIT or ROLLBACK; the fault when it failed.
    Status control(const char* sql);
    // Runs it; a failure inside a batch fails the batch.
    bool run(QSqlQuery& q);
    Fault faultOf(const QSqlQuery& q) const;
    std::optional<Sitting> oneSitting(QSqlQuery& q);
    // Appends an event to `chain` within the open transaction.
    void appendEvent(const QString& chain, const char* kind, const char* subject, int64_t id,
                     int64_t at, const QJsonObject& set);
    // Gives every row of a journal written before the chains an event.
    Status adoptOldRows();
    // Whether the connection still answers; after a fault of PostgreSQL
    // (restarted, unreachable) a dead one is dropped and reconnected.
    bool alive();
    void lostConnection(const QString& why);
    // Ready to run statements, reconnecting first when it is time to.
    Status ready();
    Status reopen();
    JournalHealth fileHealth() const;

    QString m_connection;
    bool m_postgres = false;
    std::string m_server;
    bool m_inBatch = false;
    bool m_batchFailed = false;
    bool m_resetQueries = false;
    QString m_batchError;
    std::map<const char*, std::unique_ptr<QSqlQuery>> m_queries;
    std::unique_ptr<QSqlQuery> m_control; // PostgreSQL's BEGIN and COMMIT

    // Chain heads read in this transaction: chain -> (seq, value).
    std::map<QString, std::pair<qint64, QByteArray>> m_heads;

    SystemClock m_systemClock;
    const Clock* m_clock = &m_systemClock;
    JournalHealth m_health;
    int m_waitMs = -1;
    int m_backoffMs = 0;
    uint32_t m_retryAt = 0;
    // The SQLite file as opened: another file at the path, or none, means
    // the journal is lost under the server.
    QString m_file;
    uint64_t m_fileDevice = 0;
    uint64_t m_fileInode = 0;
};

} // namespace qd::journal

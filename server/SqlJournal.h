#pragma once

#include "Journal.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <map>
#include <memory>

namespace qd::server {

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

    std::optional<Sitting> openSitting(const std::string& student) override;
    std::optional<Sitting> latestSitting(const std::string& student) override;
    std::vector<Sitting> openOnComputer(const std::string& computer,
                                        const std::string& address) override;
    int finishedCount(const std::string& student) override;
    std::optional<int64_t> insertSitting(const Sitting& s) override;
    void progress(int64_t id, int answered, bool lastRight, double score, int64_t now,
                  const std::string& address) override;
    void touch(int64_t id, int64_t now, const std::string& address) override;
    void finish(int64_t id, int answered, bool lastRight, int percent, std::optional<double> score,
                const std::string& grade, const std::string& report,
                const std::vector<AnswerRow>& rows, int64_t now) override;
    void addIncident(const Incident& incident) override;

    Result<bool> release(const std::string& student, int64_t now) override;
    Result<std::vector<Sitting>> sittings() override;
    Result<std::vector<Incident>> incidents(int limit) override;
    Result<std::vector<std::string>> reports(const std::string& student) override;
    Result<std::vector<AnswerRow>> answers() override;

private:
    SqlJournal(QString connection, bool postgres, std::string server);
    Status createSchema();
    // A prepared statement, made once per text.
    QSqlQuery& query(const char* sql);
    // Runs it; a failure inside a batch fails the batch.
    bool run(QSqlQuery& q);
    Fault faultOf(const QSqlQuery& q) const;
    std::optional<Sitting> oneSitting(QSqlQuery& q);

    QString m_connection;
    bool m_postgres = false;
    std::string m_server;
    bool m_inBatch = false;
    bool m_batchFailed = false;
    bool m_resetQueries = false;
    QString m_batchError;
    std::map<const char*, std::unique_ptr<QSqlQuery>> m_queries;
};

} // namespace qd::server

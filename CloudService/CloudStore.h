#pragma once
// The service's state in SQLite: projects with their settings version, every
// state a row has had (so the change data since any version can be told), and
// the work-unit marks of datasets. One connection, guarded by the caller.
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace duvo::cloud {

// One state of a row: valid from version `created` until `removed` (exclusive).
struct RowState {
    std::string table;
    std::string id;
    std::string data;  // the row as compact JSON
    int created = 0;
    std::optional<int> removed;
};

struct WorkUnitMark {
    std::string dataId;
    int status = 0;
};

class CloudStore {
public:
    // ":memory:" keeps the state in memory. Throws std::runtime_error when the file cannot be used.
    explicit CloudStore(const std::string& path);
    ~CloudStore();
    CloudStore(const CloudStore&) = delete;
    CloudStore& operator=(const CloudStore&) = delete;

    // All of one request's writes, or none of them.
    class Transaction {
    public:
        explicit Transaction(CloudStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void Commit();

    private:
        CloudStore& m_store;
        bool m_done = false;
    };

    std::optional<int> ProjectVersion(const std::string& project);
    std::optional<std::string> ProjectTemplate(const std::string& project);
    void CreateProject(const std::string& project, const std::string& templateId, int version);
    void SetProjectVersion(const std::string& project, int version);

    std::optional<RowState> LiveRow(const std::string& project, const std::string& table, const std::string& id);
    // Whether the row ever had a state, live or removed.
    bool HasHistory(const std::string& project, const std::string& table, const std::string& id);
    // The version of the row's latest creation, edit or removal; nullopt without history.
    std::optional<int> LastChange(const std::string& project, const std::string& table, const std::string& id);
    void AddState(const std::string& project, const std::string& table, const std::string& id, const std::string& data,
                  const std::optional<std::string>& nameKind, const std::optional<std::string>& name, int version);
    void EndLiveState(const std::string& project, const std::string& table, const std::string& id, int version);
    // How many live rows carry this name within its table and kind.
    int CountLiveNames(const std::string& project, const std::string& table, const std::string& nameKind,
                       const std::string& name);
    // Every state created or ended after the version, oldest first.
    std::vector<RowState> StatesChangedSince(const std::string& project, int version);

    void SetWorkUnitMark(const std::string& workUnit, const std::string& project, const std::string& dataId,
                         int status);
    std::vector<WorkUnitMark> WorkUnitMarks(const std::string& workUnit);

private:
    void Execute(const char* sql);

    sqlite3* m_db = nullptr;
};

}  // namespace duvo::cloud

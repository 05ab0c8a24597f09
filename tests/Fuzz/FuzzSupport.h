#pragma once
// Seeded mutation fuzzing: a time budget and a seed from the environment (printed,
// so a failure replays), a JSON mutator and a byte-level view of a record file.
#include <gtest/gtest.h>

// After gtest: the REST library defines a macro U.
#include <cpprest/json.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>

namespace duvo::test {

// DUVO_FUZZ_SEED (default: from the clock) and DUVO_FUZZ_SECONDS (default: a
// short CI budget). Each target mixes its name into the seed, so one seed
// replays every target of a run.
class FuzzRun {
public:
    FuzzRun(const char* target, double defaultSeconds);
    ~FuzzRun();  // prints how many rounds ran
    FuzzRun(const FuzzRun&) = delete;
    FuzzRun& operator=(const FuzzRun&) = delete;
    std::mt19937_64& Rng() { return m_rng; }
    std::uint64_t Seed() const { return m_seed; }
    // True while the budget lasts; at least minRounds rounds run whatever the clock says.
    bool Next(int minRounds = 20);
    int Round() const { return m_round; }
    // "seed S round R", for the trace of a failure.
    std::string Where() const;

    std::size_t Below(std::size_t bound) {
        return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(m_rng);
    }
    bool OneIn(std::size_t n) { return Below(n) == 0; }

private:
    std::uint64_t m_seed;
    std::string m_target;
    std::mt19937_64 m_rng;
    std::chrono::steady_clock::time_point m_end;
    int m_round = -1;
};

// One to `most` random changes of the document: a member dropped or renamed, a
// value of another kind, a number as text, a huge or negative number, an
// over-long list or text.
void MutateJson(web::json::value& document, FuzzRun& run, int most = 3);

// The JSON text cut short, or with a few bytes changed, dropped or doubled.
std::string MutateText(std::string text, FuzzRun& run);

// Every record of a record file: (class, object id) to its field bytes, read
// with SQLite directly. Empty when the file cannot be read.
using RecordDump = std::map<std::pair<std::string, std::string>, std::string>;
RecordDump DumpRecords(const std::string& path);
// The records that differ between two dumps, as "CLS/id" texts; empty when none.
std::string ChangedRecords(const RecordDump& before, const RecordDump& after);

}  // namespace duvo::test

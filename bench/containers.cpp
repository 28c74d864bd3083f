// The containers against their standard peers: name lookups of the function
// registry's workload, and the sorts on a million 32-bit keys and on 100000
// texts.

#include "core/uHashTable.h"
#include "core/uMath.h"
#include "core/uSorts.h"
#include "core/uStrings.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A registry entry, found by its upper-cased name Key.
struct TEntry {
    QString Name;
    QString Key;
};

// Eighty names, each in its registered case; Workload upper-cases every one to form the Key that
// all lookups compare.
const char* const FunctionNames[] = {
    "Plus",    "Minus",    "mul",      "div",     "Power",       "fact",
    "not",     "Less",     "Greater",  "Equal",   "LessOrEqual", "GreaterOrEqual",
    "mod",     "and",      "or",       "xor",     "shl",         "shr",
    "sin",     "cos",      "tan",      "cot",     "sec",         "csc",
    "arcsin",  "arccos",   "arctan",   "arccot",  "sinh",        "cosh",
    "tanh",    "coth",     "arcsinh",  "arccosh", "arctanh",     "deg",
    "rad",     "grad",     "pi",       "e",       "sqrt",        "sqr",
    "abs",     "neg",      "inv",      "exp",     "ln",          "log",
    "log2",    "log10",    "round",    "trunc",   "floor",       "ceil",
    "frac",    "sgn",      "min",      "max",     "avg",         "sum",
    "count",   "median",   "var",      "stddev",  "random",      "gcd",
    "lcm",     "prime",    "if",       "c",       "g",           "Elo",
    "EloDiff", "Expected", "Variable", "Let",     "Rating",      "Score",
    "Chance",  "Gain",
};

struct TWorkload {
    // Filled once in Workload's static initializer and never changed afterwards, so the &Entry
    // pointers the three tables store stay valid for the whole run.
    std::vector<TEntry> Entries;
    QStringList Queries; // every name upper-cased, then a few that are not registered
};

// Built on the first call and shared by every registry benchmark, so all three look up the same 88
// queries: the 80 keys in table order, then 8 misses.
const TWorkload& Workload() {
    static const TWorkload Result = [] {
        TWorkload W;
        for (const char* Name : FunctionNames)
            W.Entries.push_back({QString::fromLatin1(Name), QString::fromLatin1(Name).toUpper()});
        for (const TEntry& Entry : W.Entries)
            W.Queries << Entry.Key;
        for (const char* Missing : {"FOO", "X", "SINUS", "RATE", "Q1", "ALPHA", "BETA", "N"})
            W.Queries << QString::fromLatin1(Missing);
        return W;
    }();
    return Result;
}

void RegistryLookup_THashTable(benchmark::State& State) {
    const TWorkload& W = Workload();
    // The value size is one pointer: each slot carries a const TEntry*, the address of an entry in
    // W.Entries, read back by the cast in the lookup loop.
    THashTable Table(10240, sizeof(const TEntry*));
    for (const TEntry& Entry : W.Entries) {
        const TEntry* P = &Entry;
        // Only TextHash of Key identifies the entry to the table, so a hash match alone does not
        // prove the name; the lookup compares Key for that.
        Table.Add(TextHash(Entry.Key), &P);
    }
    for (auto _ : State) {
        for (const QString& Query : W.Queries) {
            const TEntry* Found = nullptr;
            // Walks each slot that Find and FindNext yield for the query's hash until one has the
            // same Key or the result is null; misses such as SINUS leave Found null.
            for (void* P = Table.Find(TextHash(Query)); P; P = Table.FindNext()) {
                const TEntry* Entry = *static_cast<const TEntry* const*>(P);
                if (Entry->Key == Query) {
                    Found = Entry;
                    break;
                }
            }
            benchmark::DoNotOptimize(Found);
        }
    }
    // Items are queries, 88 per iteration, so the reported rate is lookups per second and compares
    // directly across the three tables.
    State.SetItemsProcessed(State.iterations() * W.Queries.size());
}
BENCHMARK(RegistryLookup_THashTable);

void RegistryLookup_QHash(benchmark::State& State) {
    const TWorkload& W = Workload();
    QHash<QString, const TEntry*> Table;
    for (const TEntry& Entry : W.Entries)
        Table.insert(Entry.Key, &Entry);
    for (auto _ : State) {
        for (const QString& Query : W.Queries)
            benchmark::DoNotOptimize(Table.value(Query));
    }
    State.SetItemsProcessed(State.iterations() * W.Queries.size());
}
BENCHMARK(RegistryLookup_QHash);

void RegistryLookup_unordered_map(benchmark::State& State) {
    const TWorkload& W = Workload();
    std::unordered_map<QString, const TEntry*> Table;
    for (const TEntry& Entry : W.Entries)
        Table.emplace(Entry.Key, &Entry);
    for (auto _ : State) {
        for (const QString& Query : W.Queries) {
            const auto It = Table.find(Query);
            // Mapping end() to nullptr gives the same result as QHash::value, which returns a
            // default-constructed null pointer for a missing key.
            benchmark::DoNotOptimize(It == Table.end() ? nullptr : It->second);
        }
    }
    State.SetItemsProcessed(State.iterations() * W.Queries.size());
}
BENCHMARK(RegistryLookup_unordered_map);

constexpr int32_t KeyCount = 1000000;

const std::vector<uint32_t>& RandomKeys() {
    static const std::vector<uint32_t> Keys = [] {
        // A fixed seed gives the same million keys on every run; mt19937 yields 32-bit values, so
        // the cast loses nothing.
        std::mt19937 Random(11);
        std::vector<uint32_t> Result(KeyCount);
        for (uint32_t& Key : Result)
            Key = uint32_t(Random());
        return Result;
    }();
    return Keys;
}

void SortKeys_SortS4(benchmark::State& State, bool Stable) {
    std::vector<uint32_t> Keys;
    std::vector<uint32_t> Index(KeyCount);
    for (auto _ : State) {
        State.PauseTiming();
        // Both vectors are refilled untimed every iteration, so each timed sort starts from the
        // same unsorted input whatever the previous sort left in them.
        Keys = RandomKeys();
        FillOrder(Index.data(), Index.size());
        State.ResumeTiming();
        SortS4(Stable, false, Index.data(), KeyCount, Keys.data());
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * KeyCount);
}

void SortKeys_Standard(benchmark::State& State, bool Stable) {
    // Each pair is a key and its original position, the same data the index sort works with;
    // KeyLess compares keys only, so std::stable_sort keeps equal keys in position order.
    std::vector<std::pair<uint32_t, uint32_t>> Pairs(KeyCount);
    const auto KeyLess = [](const auto& A, const auto& B) {
        return A.first < B.first;
    };
    for (auto _ : State) {
        State.PauseTiming();
        for (size_t I = 0; I < Pairs.size(); ++I)
            Pairs[I] = {RandomKeys()[I], uint32_t(I)};
        State.ResumeTiming();
        if (Stable)
            std::stable_sort(Pairs.begin(), Pairs.end(), KeyLess);
        else
            std::sort(Pairs.begin(), Pairs.end(), KeyLess);
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * KeyCount);
}

BENCHMARK_CAPTURE(SortKeys_SortS4, Stable, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SortKeys_Standard, stable_sort, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SortKeys_SortS4, Unstable, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SortKeys_Standard, sort, false)->Unit(benchmark::kMillisecond);

constexpr int32_t TextCount = 100000;

// Words of 1 to 12 letters of mixed case, some with a digit or a hyphen.
const QStringList& RandomTexts() {
    static const QStringList Texts = [] {
        std::mt19937 Random(12);
        const QString Letters =
            QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                           "äöüéèß0123456789-");
        QStringList Result;
        for (int32_t I = 0; I < TextCount; ++I) {
            QString Text;
            // Random() % 12 is 0 to 11, so lengths run from 1 to 12; a draw of 23 gives 23 % 12 =
            // 11 and a 12-character word.
            const int Length = 1 + int(Random() % 12);
            for (int C = 0; C < Length; ++C)
                Text += Letters[int(Random() % uint32_t(Letters.size()))];
            Result << Text;
        }
        return Result;
    }();
    return Texts;
}

void SortTexts_SortStr(benchmark::State& State) {
    const QStringList& Texts = RandomTexts();
    std::vector<uint32_t> Index(TextCount);
    for (auto _ : State) {
        // Here the index refill is timed, as in SortTexts_stable_sort, so both text rows carry the
        // same extra cost.
        FillOrder(Index.data(), Index.size());
        SortStr(Index.data(), Texts.constData(), TextCount, false);
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * TextCount);
}
BENCHMARK(SortTexts_SortStr)->Unit(benchmark::kMillisecond);

void SortTexts_stable_sort(benchmark::State& State) {
    const QStringList& Texts = RandomTexts();
    std::vector<uint32_t> Index(TextCount);
    for (auto _ : State) {
        FillOrder(Index.data(), Index.size());
        // The collator is built inside the timed loop, so its construction from the system locale
        // counts against this row on every iteration.
        QCollator Collator{QLocale::system()};
        // With numeric mode off, digits compare as characters, so "a10" sorts before "a9".
        Collator.setNumericMode(false);
        // Sorting indices rather than the strings leaves Texts untouched for later iterations and
        // mirrors the index array SortStr is given.
        std::stable_sort(Index.begin(), Index.end(), [&](uint32_t A, uint32_t B) {
            return Collator.compare(Texts[A], Texts[B]) < 0;
        });
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * TextCount);
}
BENCHMARK(SortTexts_stable_sort)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

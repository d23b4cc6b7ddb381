// Filling a large controller image as a rebuild does: the whole image, each part alone, the
// directory from the installation's tables, and entry codes added one by one.
#include "database/DatabaseFile.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetDisplayMessages.h"
#include "database/SetPhoneEntries2.h"
#include "memory_image/CardChain.h"
#include "memory_image/EntryCodeChain.h"
#include "memory_image/PhoneDirectory.h"
#include "memory_image/UserChain.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Keeps the directory rows in memory, so a build is measured without any database. Reading hands
// out a copy of the rows and writing links drops them, so each build starts from the same input
// however often the object is used.
class BenchDirectoryTables : public CTKDirectoryTables {
public:
    explicit BenchDirectoryTables(int n) {
        for (int i = 0; i < n; ++i) {
            TKDirectoryRow row;
            row.EntryNumberID = i + 1;
            row.DirectoryCode = i;
            // Every tenth row has user 0: row 8 gets user 9, row 9 gets 0, row 10 gets 11.
            row.UserID = i % 10 == 9 ? 0 : i + 1;
            // Scatters the names so that they do not arrive sorted. For n = 500 the factor 7919
            // shares no divisor with n, so no name repeats; row 1 is "Tenant 00419".
            row.TenentName = QString("Tenant %1").arg((i * 7919) % n, 5, 10, QChar('0'));
            row.PhoneNumber = QString("555-%1").arg(i, 4, 10, QChar('0'));
            m_rows.push_back(row);
        }
        for (int i = 0; i < 40; ++i)
            m_messages << QString("Message %1").arg(i);
    }
    int DirectoryRowCount() override { return int(m_rows.size()); }
    int DirectorySize() override { return int(m_rows.size()); }
    bool PrepareDirectoryTables() override { return true; }
    std::vector<TKDirectoryRow> ReadScratchRows() override { return m_rows; }
    void WriteScratchLinks(const std::vector<TKDirectoryRow>&) override {}
    QStringList ReadDisplayMessages() override { return m_messages; }

private:
    std::vector<TKDirectoryRow> m_rows;
    QStringList m_messages;
};

// Gives a different eight-digit code for each index used here: 10000000 for 0, 10000037 for 1 and
// 10295963 for 7999, the largest.
QString EntryCode(int i) {
    return QString::number(10000000 + i * 37);
}

// Like the other Fill functions, this opens an existing image with its own object and ends with
// SaveHeader. The parts share nothing but the image at path, so NewImage has to run before them.
void FillDirectory(const QString& path, BenchDirectoryTables& tables) {
    CTKPhoneDirectory directory;
    directory.OpenImage(path, false, 0, 0, nullptr);
    directory.ClearDirectory(CTKPhoneDirectory::HEAD_OFFSET);
    directory.BuildDirectory(tables);
    directory.SaveHeader(&directory.m_file);
}

void FillEntryCodes(const QString& path) {
    CTKEntryCodeChain codes;
    codes.OpenImage(path, false, 0, 0, nullptr);
    for (int i = 0; i < 2000; ++i)
        codes.AddEntryCode(EntryCode(i), i % 13 == 0, i % 29 == 0, uint8_t(i % 16), i % 5000);
    codes.SaveHeader(&codes.m_file);
}

void FillCards(const QString& path) {
    CTKCardChain cards;
    cards.OpenImage(path, false, 0, 0, nullptr);
    // Each block covers 474 numbers and leaves a gap before the next: 0-473, 1000-1473, up to
    // 19000-19473. The groups run from 0 to 15, and the last four blocks use 0 to 3 again.
    for (int b = 0; b < 20; ++b)
        cards.AddCardBlock(1000 * b, 1000 * b + 473, uint8_t(b % 16));
    // Runs over exactly the numbers of the blocks added above, 9,480 cards in all. The user is a
    // running index that wraps at 5,000: card 10260 has index 4740 + 260 = 5000 and goes to user
    // 0. Users 0 to 4479 thus hold two cards and the others one.
    for (int b = 0; b < 20; ++b)
        for (int n = 0; n < 474; ++n)
            cards.SetCard(uint16_t(1000 * b + n), n % 17 != 0, uint16_t((b * 474 + n) % 5000));
    cards.SaveHeader(&cards.m_file);
}

void FillCardholders(const QString& path) {
    CTKUserChain users;
    users.OpenImage(path, false, 0, 0, nullptr);
    // Writes users 0 to 4999, the same range that FillCards hands its cards to, with expiration
    // months spread over the year.
    for (int u = 0; u < 5000; ++u)
        users.WriteUser(u, u % 11 == 0, u % 23 != 0, 1, 2, 0, 0, u % 3 == 0, QDate(2030, 1 + u % 12, 1));
    users.SaveHeader(&users.m_file);
}

// Passes true to make the image, where the Fill functions pass false to open it. The object is
// local, so it is gone before a part opens the same path.
void NewImage(const QString& path) {
    CTKPageFile image;
    image.OpenImage(path, true, TK_SIZE_256K, 1, "230");
}

// One 256 KB image filled as a rebuild fills it: a 500-entry directory, 2,000 entry codes,
// 20 card blocks with every card assigned and 5,000 cardholders.
void BM_FillImage(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath("Tarvik1.dat");
    BenchDirectoryTables tables(500);
    for (auto _ : state) {
        // A new image on every pass keeps a part from adding to what the last pass left. Its
        // creation is included in the time here, while BM_FillPart pauses the clock for it.
        NewImage(path);
        FillDirectory(path, tables);
        FillEntryCodes(path);
        FillCards(path);
        FillCardholders(path);
    }
}
BENCHMARK(BM_FillImage)->Unit(benchmark::kMillisecond);

// The same parts one at a time, each on a fresh image.
void BM_FillPart(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath("Tarvik1.dat");
    BenchDirectoryTables tables(500);
    for (auto _ : state) {
        state.PauseTiming();
        NewImage(path);
        state.ResumeTiming();
        // The argument picks the part in the order of the words in ArgName; default is 3, the last
        // value of DenseRange.
        switch (state.range(0)) {
        case 0:
            FillDirectory(path, tables);
            break;
        case 1:
            FillEntryCodes(path);
            break;
        case 2:
            FillCards(path);
            break;
        default:
            FillCardholders(path);
            break;
        }
    }
}
BENCHMARK(BM_FillPart)
    ->ArgName("directory_codes_cards_cardholders")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond);

// The 500-entry directory read from and linked back into the installation's scratch table.
void BM_DirectoryFromRecordsets(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath("Tarvik1.dat");
    const QString database = folder.filePath("Database");
    CreateNewInstallationDatabases(database, "908070");
    CSetPhoneEntries2 entries;
    CSetTempPhoneEntries scratch;
    CSetDisplayMessages messages;
    for (CRecordset* set : std::initializer_list<CRecordset*>{&entries, &scratch, &messages}) {
        set->m_strFolder = database;
        set->Open();
    }
    BenchDirectoryTables rows(500);
    // Both elements of the braced list must have one type for the loop to deduce it, hence the
    // cast of scratch to its base class. Both tables receive the same 500 rows, each in its own
    // transaction.
    for (CSetPhoneEntries2* set : {&entries, static_cast<CSetPhoneEntries2*>(&scratch)}) {
        CTransaction transaction(*set);
        for (const TKDirectoryRow& row : rows.ReadScratchRows()) {
            set->AddNew();
            set->m_EntryNumberID = qint32(row.EntryNumberID);
            set->m_DirectoryCode = qint32(row.DirectoryCode);
            set->m_UserID = qint32(row.UserID);
            set->m_TenentName = row.TenentName;
            set->m_PhoneNumber = row.PhoneNumber;
            set->Update();
        }
        transaction.Commit();
    }
    CTKRecordsetDirectoryTables tables(entries, scratch, messages);
    for (auto _ : state) {
        // Only the image is renewed on each pass; the database tables are filled once, outside the
        // timed loop.
        NewImage(path);
        CTKPhoneDirectory directory;
        directory.OpenImage(path, false, 0, 0, nullptr);
        directory.BuildDirectory(tables);
        directory.SaveHeader(&directory.m_file);
    }
}
BENCHMARK(BM_DirectoryFromRecordsets)->Unit(benchmark::kMillisecond);

// Adding codes to one open image: the time per code must not grow with the chain.
void BM_EntryCodes(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath("Tarvik1.dat");
    const int count = int(state.range(0));
    for (auto _ : state) {
        // A new chain object and a new image on each pass, so the chain always grows from empty to
        // count codes.
        CTKEntryCodeChain codes;
        codes.OpenImage(path, true, TK_SIZE_256K, 1, "230");
        for (int i = 0; i < count; ++i)
            codes.AddEntryCode(EntryCode(i), false, false, 1, i);
        codes.SaveHeader(&codes.m_file);
    }
    // Gives Complexity() the size to fit the times against. A constant cost per code shows as
    // linear growth over 1,000 to 8,000 codes; a cost that grew with the chain would show as a
    // steeper curve.
    state.SetComplexityN(count);
}
BENCHMARK(BM_EntryCodes)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

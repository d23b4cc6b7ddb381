// The two largest list reports: "All cards" over every card number with 20,000 held, and
// "Cardholders with media" for 5,000 cardholders holding 20,000 cards and 5,000 entry codes.
#include "BenchMain.h"

#include "application/CVDoc.h"
#include "application/DocumentHost.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "views/RPListView.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kCardholders = 5000;
constexpr int kCardNumbers = 65536;
constexpr int kHeldCards = 20000;
constexpr int kEntryCodes = 5000;
constexpr int kDirectory = 1000;

// Null except while RunReport runs, whose local view it points to; updates at other times do
// nothing.
CRPListView* g_view = nullptr;

// The document's update of its views reaches the one list view.
struct BenchHost : IDocumentHost {
    void UpdateAllViews() override {
        if (g_view)
            g_view->OnUpdate();
    }
};

// The folder is declared first and so destroyed last, and the scope, which refers to the host, is
// destroyed before it.
struct Installation {
    QTemporaryDir folder;
    CCVDoc doc;
    BenchHost host;
    CScopedHost<IDocumentHost> scope{&host};

    QString Database() const { return folder.path() + QStringLiteral("/Database"); }

    Installation() {
        QDir(folder.path()).mkpath(QStringLiteral("Database"));
        CreateNewInstallationDatabases(Database(), QStringLiteral("1234"));
        OpenGlobalRecordsets(Database());
        {
            CTransaction transaction(g_setUsers2);
            for (int user = 1; user <= kCardholders; ++user) {
                g_setUsers2.AddNew();
                // Numbered 1 to 5000 explicitly, because the cards, entry codes and directory
                // entries below refer to cardholders by these numbers.
                g_setUsers2.m_UserID = user;
                g_setUsers2.m_UserGroupeID = 1;
                // Padded to five digits, so that text order is number order: user 1 is Last02919.
                // 7919 shares no factor with 5000, so no name occurs twice.
                g_setUsers2.m_LastName =
                    QStringLiteral("Last%1").arg((user * 7919) % kCardholders, 5, 10, QChar('0'));
                g_setUsers2.m_FirstName = QStringLiteral("First%1").arg(user);
                g_setUsers2.m_Street = QStringLiteral("%1 Harbour Road").arg(user);
                g_setUsers2.m_City = QStringLiteral("Portsmouth");
                g_setUsers2.m_Active = true;
                g_setUsers2.m_ValGrp1 = uint8_t(user % 16);
                g_setUsers2.m_NeverExpiers = user % 3 == 0;
                // The month runs from 1 to 12: user 11 expires in December, user 12 in January.
                g_setUsers2.m_ExpirationDate = QDateTime(QDate(2030, 1 + user % 12, 1), QTime(0, 0));
                g_setUsers2.m_GotCards = true;
                g_setUsers2.m_GotEntryCodes = true;
                // True for just the first 1000 cardholders, those who get a directory entry below.
                g_setUsers2.m_GotPhoneEntryNumbers = user <= kDirectory;
                g_setUsers2.Update();
            }
            transaction.Commit();
        }
        {
            CTransaction transaction(g_setCards);
            for (int n = 0; n < kCardNumbers; ++n) {
                g_setCards.AddNew();
                g_setCards.m_IDNumber = n;
                // Held cards spread over the numbers, free runs between them.
                const bool held = n % 13 < 4 && n / 13 * 4 + n % 13 < kHeldCards;
                // The first 4 of every 13 numbers are held until 20,000 are given out: 0 to 3, 13
                // to 16 and so on, the last being 64990. The modulo gives each cardholder exactly
                // four of them, and a card that is not held gets user 0 and is suspended.
                g_setCards.m_UserID = held ? 1 + n % kCardholders : 0;
                g_setCards.m_Suspended = !held;
                g_setCards.Update();
            }
            transaction.Commit();
        }
        {
            CTransaction transaction(g_setEntryCodes);
            for (int i = 0; i < kEntryCodes; ++i) {
                g_setEntryCodes.AddNew();
                // Steps of 37 keep the codes distinct and at six digits, from 100000 to 284963.
                // With as many codes as cardholders, each has one.
                g_setEntryCodes.m_Code = QString::number(100000 + i * 37);
                g_setEntryCodes.m_UserID = 1 + i % kCardholders;
                g_setEntryCodes.Update();
            }
            transaction.Commit();
        }
        {
            CTransaction transaction(g_setPhoneEntries2);
            for (int i = 0; i < kDirectory; ++i) {
                g_setPhoneEntries2.AddNew();
                // The directory code counts from 0 but the cardholder and the code in text from 1:
                // entry 0 belongs to user 1 and has the text "1".
                g_setPhoneEntries2.m_DirectoryCode = i;
                g_setPhoneEntries2.m_UserID = i + 1;
                g_setPhoneEntries2.m_UserDirectoryCode = QString::number(i + 1);
                g_setPhoneEntries2.m_TenentName = QStringLiteral("Tenant %1").arg(i);
                g_setPhoneEntries2.Update();
            }
            transaction.Commit();
        }
        // Requeried once all the tables are filled and before the document becomes active, so the
        // reports start from the complete data.
        for (CRecordset* set : std::initializer_list<CRecordset*>{&g_setUsers2, &g_setCards, &g_setEntryCodes,
                                                                  &g_setPhoneEntries2})
            set->Requery();
        SetActiveDoc(&doc);
    }
};

// Filled at the first call and then shared by both benchmarks. RunReport calls it ahead of its
// loop, so the filling is not timed.
Installation& Shared() {
    static Installation installation;
    return installation;
}

// The document reaches the view through BenchHost and g_view, so the pointer must be set before
// the first SetReportType. The view is never shown, which leaves painting on a screen out of the
// time.
void RunReport(benchmark::State& state, int type) {
    Installation& in = Shared();
    CRPListView view;
    g_view = &view;
    for (auto _ : state) {
        in.doc.SetReportType(uint8_t(type));
        // Read from the model after the report, so the result shows how many rows the time was
        // spent on.
        state.counters["rows"] = view.Model()->rowCount();
    }
    g_view = nullptr;
}

void BM_AllCards(benchmark::State& state) {
    RunReport(state, CRPListView::TYPE_ALL_CARDS);
}
BENCHMARK(BM_AllCards)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CardholdersWithMedia(benchmark::State& state) {
    RunReport(state, CRPListView::TYPE_CARDHOLDERS_MEDIA);
}
BENCHMARK(BM_CardholdersWithMedia)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The installation is a static that outlives main, so the active document is cleared and the
    // recordsets closed here, before its folder is removed.
    return RunWidgetBenchmarks(argc, argv, [] {
        SetActiveDoc(nullptr);
        CloseGlobalRecordsets(false);
    });
}

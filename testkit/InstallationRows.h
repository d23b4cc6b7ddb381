// Rows of a test installation through the program's recordsets: a controller row as a test states
// it, and the tables of an installation of a given size (cardholders, media, entry codes, directory,
// event log) with numbers that depend only on the counts, so every build of it is the same.

#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class CSetTKNetworks;
class CSetTarviks2;

// A controller's row. Every field left out reads as the new row's own value (zero, empty), so a row
// states only what its test relies on; each has a default so designated initializers may skip it.
struct CControllerRow {
    qint32 id = 0;     // 0: the next key
    qint32 nodeId = 0; // the row of its network
    uint8_t net = 0;
    uint8_t node = 0;
    QString name{};
    std::array<QString, 4> relays{};
    std::array<qint16, 4> doorSchedules{};
    bool accessEntry = false;
    std::array<bool, 4> subsets{};
    QString fileName{};
};

// "Tarvik<net><node>.dat", the image name a learned controller is given.
QString ControllerFileName(int net, int node);

// Adds the row through set (open) and answers its key; the set stays where it was.
long AddControllerRow(CSetTarviks2& set, const CControllerRow& row);

// A change to a network's row; a new installation has one for every network. The fields given are
// written, the others kept.
struct CNetworkChange {
    uint8_t net = 0;
    std::optional<qint32> nodeId{};
    std::optional<QString> name{};
    std::optional<bool> active{};
    std::optional<quint8> connectUsing{};
    std::optional<QString> phone{};
    std::optional<QString> password{};
    std::optional<bool> daylightSavings{};
    std::optional<qint16> hoursOffset{};
};

// Writes the change to the network's row through set (open), which is left on that row; false when
// the network has no row.
bool SetNetworkRow(CSetTKNetworks& set, const CNetworkChange& change);

// One set of cardholders and one cardholder (active, never expiring, validation group 1), through the
// open program-wide recordsets as a form saves them; each answers the new row's key.
int AddCardholderSet(const QString& name);
int AddCardholder(const QString& last, const QString& first, int set, bool deleted = false);

// An entry code of a cardholder, through the open program-wide recordset.
void AddEntryCodeRow(const QString& code, int holder, bool deleted = false);

// A card or a transmitter of a cardholder, through its open recordset.
template <class MediaSet>
void AddMediumRow(MediaSet& set, int number, int holder, bool suspended, bool lost = false) {
    set.AddNew();
    set.m_IDNumber = number;
    set.m_UserID = holder;
    set.m_Suspended = suspended;
    set.m_Lost = lost;
    set.Update();
}

// The sizes of a filled installation.
struct CInstallationCounts {
    int controllers = 0; // networks of 8, from A1
    int cardholders = 0;
    int cards = 0;
    int transmitters = 0;
    int entryCodes = 0;
    int directory = 0;
    int events = 0;
};

// A real installation's size: 64 controllers, 5,000 cardholders, 20,000 cards, 5,000 transmitters,
// 2,000 entry codes, a 500-entry directory and a year of events.
inline constexpr CInstallationCounts kRealSizeInstallation{64, 5000, 20000, 5000, 2000, 500, 500000};

// How the filled rows read where installations differ.
struct CRowStyle {
    bool cardholderNames = true;                  // "Ann"/"Bo" and a last name, or none
    int inactiveEvery = 0;                        // every n-th cardholder inactive; 0: all active
    QString phonePrefix = QStringLiteral("555-"); // before the entry's four-digit number
};

// Where the media are numbered from; card and transmitter blocks are 400 numbers wide.
inline constexpr int kFirstCard = 1000;
inline constexpr int kFirstTransmitter = 30000;
inline constexpr int kMediaBlock = 400;
// The i-th entry code, and the cardholder of the i-th card, transmitter and entry code.
QString FilledEntryCode(int i);
inline int FilledMediaHolder(int i, const CInstallationCounts& counts) {
    return 1 + i % counts.cardholders;
}

// The controllers' image name, and the controller rows: network n+1 holds controllers 8n..8n+7 on
// nodes 1-8, the first of each network its access-entry one, all in subset A.
QString FilledControllerFileName(int controller);
void FillControllers(const QString& databaseFolder, const CInstallationCounts& counts);
// A year of events from every controller, door events and accesses by the installation's cards,
// by plain prepared inserts in one transaction.
void FillEventLog(const QString& databaseFolder, const CInstallationCounts& counts);
// Cardholders, cards and transmitters with their blocks, and entry codes, through the open global
// recordsets, one transaction a table; then the directory entries.
void FillMedia(const CInstallationCounts& counts, const CRowStyle& style = {});
void FillDirectory(const CInstallationCounts& counts, const CRowStyle& style = {});

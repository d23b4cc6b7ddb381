// The countries a network can be dialled in, with their dialling codes: the list the network
// settings dialog offers ("%s (%lu)") and the one the dialling rules look the location's code up in.
// Built in, since no telephony service supplies it here.

#pragma once

#include <QString>
#include <cstdint>
#include <span>

struct CCountry {
    uint32_t dwCountryID;   // stored in the network row; unique
    uint32_t dwCountryCode; // dialled after the international prefix
    const char* szName;
};

// Every country, in the table's order.
std::span<const CCountry> CountryList();
// nullptr when the id is not in the list.
const CCountry* FindCountry(uint32_t countryId);
// The entry the network settings dialog shows: "%s (%lu)".
QString CountryEntryText(const CCountry& country);

// A test of the database layer that calls the installation document, a layer above: it must not
// link.

#include "application/CVDoc.h"
#include "database/Criteria.h"

#include <gtest/gtest.h>

TEST(ReachesAbove, CallsTheDocument) {
    EXPECT_EQ(QuoteName(QStringLiteral("Users")), QStringLiteral("[Users]"));
    EXPECT_EQ(GetOpenDoc(), nullptr);
}

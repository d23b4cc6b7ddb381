// A test of the database layer that uses only that layer and the ones below it: it builds.

#include "database/Criteria.h"

#include <gtest/gtest.h>

TEST(StaysWithinLayer, CallsItsOwnLayer) {
    EXPECT_EQ(QuoteName(QStringLiteral("Users")), QStringLiteral("[Users]"));
}

/*
 * Checks ListModel, a Qt list model keyed by one named role, whose set_rows turns the current rows
 * into the new ones through insert, remove, move and dataChanged signals instead of a reset.
 * Helpers build rows whose key is a single character, so a string such as "abc" stands for a whole
 * list. Told attaches a spy to every signal that a view would receive. QAbstractItemModelTester
 * watches the model throughout each change and warns about any inconsistency.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "kit/list_model.hpp"

using tovel::views::kit::ListModel;

namespace {

// Every row has the key and value roles, and value defaults to 0 so that only the key differs.
QVariantMap r(const QString& key, int value = 0) { return {{"key", key}, {"value", value}}; }

QList<QVariantMap> rows_of(const QString& keys) {
    QList<QVariantMap> rows;
    for (QChar c : keys) rows.append(r(c));
    return rows;
}

// Reading the keys back in row order shows the final order as a string that can be compared with
// the case's "after".
QString keys_of(const ListModel& m) {
    QString keys;
    for (int i = 0; i < m.count(); ++i) keys += m.row(i).value("key").toString();
    return keys;
}

// What a view was told while the model changed.
struct Told {
    // The spies are attached only after the first set_rows, so they count only the transition
    // being tested.
    explicit Told(ListModel& m)
        : inserted(&m, &ListModel::rowsInserted), removed(&m, &ListModel::rowsRemoved),
          moved(&m, &ListModel::rowsMoved), changed(&m, &ListModel::dataChanged),
          reset(&m, &ListModel::modelReset), count(&m, &ListModel::countChanged) {}
    QSignalSpy inserted, removed, moved, changed, reset, count;
};

}  // namespace

TEST(ListModel, TurnsOneListIntoAnotherWithoutAReset) {
    struct Case {
        const char* before;
        const char* after;
        int inserts, removes, moves;
    };
    // The counts are of signals, not rows. A contiguous run is one signal, so "abcxy" is one
    // insert of two rows, while "abcde" to "bd" removes a, c and e separately, giving three
    // removals.
    const Case cases[] = {
        {"", "abc", 1, 0, 0},        // filled in one go
        {"abc", "", 0, 1, 0},        // emptied in one go
        {"abc", "abc", 0, 0, 0},     // nothing to say
        {"abc", "abxc", 1, 0, 0},    // one new row in the middle
        {"abc", "abcxy", 1, 0, 0},   // a run of new rows at the end
        {"abcde", "ae", 0, 1, 0},    // a run of rows removed
        {"abcde", "bd", 0, 3, 0},    // runs removed apart
        {"abc", "cab", 0, 0, 1},     // one row moved to the top
        {"abcd", "dcba", 0, 0, 3},   // reversed
        {"abc", "xbyz", 2, 2, 0},    // mixed
        {"aab", "ab", 0, 1, 1},      // a duplicate key dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        ListModel model({"key", "value"}, "key");
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.set_rows(rows_of(c.before));
        Told told(model);
        model.set_rows(rows_of(c.after));
        EXPECT_EQ(keys_of(model), QString(c.after));
        EXPECT_EQ(told.inserted.count(), c.inserts);
        EXPECT_EQ(told.removed.count(), c.removes);
        EXPECT_EQ(told.moved.count(), c.moves);
        EXPECT_EQ(told.changed.count(), 0);
        EXPECT_EQ(told.reset.count(), 0);
        // countChanged fires once when the length changes, so a pure reorder such as "abc" to
        // "cab" gives 0.
        EXPECT_EQ(told.count.count(), QString(c.before).size() == QString(c.after).size() ? 0 : 1);
    }
}

TEST(ListModel, ReportsOnlyTheRowsAndRolesThatChanged) {
    ListModel model({"key", "value", "label"}, "key");
    QList<QVariantMap> rows;
    // 300 rows make a single changed row stand out, so a report that covered more than row 150
    // would show.
    for (int i = 0; i < 300; ++i) rows.append({{"key", i}, {"value", 0}, {"label", QString::number(i)}});
    model.set_rows(rows);

    Told told(model);
    rows[150]["value"] = 1;
    model.set_rows(rows);
    ASSERT_EQ(told.changed.count(), 1);
    const auto args = told.changed.takeFirst();
    EXPECT_EQ(args[0].toModelIndex().row(), 150);
    EXPECT_EQ(args[1].toModelIndex().row(), 150);
    // Roles are numbered from Qt::UserRole in declared order: key is UserRole, value is UserRole +
    // 1 and label is UserRole + 2, so only value is reported.
    EXPECT_EQ(args[2].value<QList<int>>(), QList<int>{Qt::UserRole + 1});
    EXPECT_EQ(model.data(model.index(150), Qt::UserRole + 1).toInt(), 1);
    EXPECT_EQ(told.inserted.count() + told.removed.count() + told.moved.count(), 0);

    // A moved row that also changed is moved and then reported once.
    rows.move(10, 0);
    // Row 10 moves to the top and changes its label, so it must produce one move followed by one
    // change at its new row, 0.
    rows[0]["label"] = "moved";
    model.set_rows(rows);
    EXPECT_EQ(told.moved.count(), 1);
    ASSERT_EQ(told.changed.count(), 1);
    EXPECT_EQ(told.changed.takeFirst()[0].toModelIndex().row(), 0);
    EXPECT_EQ(model.row(0).value("label").toString(), "moved");
}

TEST(ListModel, SetRowReadsAndRolesForQml) {
    ListModel model({"key", "value"}, "key");
    model.set_rows({r("a", 1), r("b", 2)});
    EXPECT_EQ(model.roleNames().value(Qt::UserRole), "key");
    EXPECT_EQ(model.roleNames().value(Qt::UserRole + 1), "value");
    EXPECT_EQ(model.indexOf("b"), 1);
    EXPECT_EQ(model.indexOf("z"), -1);

    Told told(model);
    model.set_row(1, r("b", 3));
    model.set_row(1, r("b", 3));  // the same values again say nothing
    // Index 5 is past the two rows, so nothing is changed and no signal is sent.
    model.set_row(5, r("x", 1));  // out of range: ignored
    EXPECT_EQ(told.changed.count(), 1);
    EXPECT_EQ(model.row(1).value("value").toInt(), 3);
    // Rows outside 0..count-1 come back as an empty map rather than failing.
    EXPECT_TRUE(model.row(-1).isEmpty());
    EXPECT_TRUE(model.row(2).isEmpty());
    // A role past the declared ones gives an invalid QVariant.
    EXPECT_FALSE(model.data(model.index(0), Qt::UserRole + 7).isValid());
}

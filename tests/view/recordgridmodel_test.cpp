#include "view/recordgridmodel.h"
#include "view/recordview.h"

#include "core/record.h"
#include "core/recorddecoder.h"
#include "core/spans.h"

#include "viewtestsupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::Test;

TEST(RecordGridModel, FollowsTheGridThroughResetsAndShows)
{
    RecordGrid grid;
    RecordGridModel model(&grid);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 4);
    RecordingMessageSink messages;
    RecordDecoder decoder(messages);
    FixedTextMeasure measure;
    RecordView view(grid, decoder, measure);

    view.ResetRecordGrid();
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Value"));

    const QString record = BuildRecord({{QStringLiteral("200"), Data(u"1 |aЗаглавие")},
                                        {QStringLiteral("001"), QStringLiteral("RU\\id")}});
    view.ShowRecord(record);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 2).data().toString(), QStringLiteral("000"));
    EXPECT_EQ(model.index(1, 2).data().toString(), QStringLiteral("001"));
    EXPECT_EQ(model.index(2, 3).data().toString(), QStringLiteral("1#"));
    EXPECT_EQ(model.index(2, 4).data().toString(), QStringLiteral("$aЗаглавие"));
    EXPECT_EQ(model.flags(model.index(2, 4)) & Qt::ItemIsEditable, Qt::NoItemFlags);

    // A second show shrinks through the empty state and grows again; the tester checks every step.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    view.ShowRecord(BuildRecord({{QStringLiteral("001"), QStringLiteral("x")}}));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    view.ShowRecord(QStringView());
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(model.index(0, 0).data().toString().isEmpty());

    grid.setRowCount(0);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.headerData(0, Qt::Horizontal).toString().isEmpty());
    grid.setColumnCount(0);
    EXPECT_EQ(model.columnCount(), 0);
}

TEST(RecordGridModel, ReportsChangedCellsAndTitles)
{
    RecordGrid grid;
    grid.setRowCount(4);
    RecordGridModel model(&grid);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);

    grid.setCell(2, 3, QStringLiteral("c"));
    ASSERT_EQ(data.count(), 1);
    EXPECT_EQ(data[0][0].value<QModelIndex>(), model.index(2, 0));
    EXPECT_EQ(data[0][1].value<QModelIndex>(), model.index(2, 3));
    EXPECT_EQ(model.index(2, 2).data().toString(), QStringLiteral("c"));

    grid.setCell(1, 0, QStringLiteral("Title"));
    EXPECT_EQ(header.count(), 1);
    EXPECT_EQ(data.count(), 1);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Title"));

    grid.clearCells();
    EXPECT_EQ(header.count(), 2);
    ASSERT_EQ(data.count(), 2);
    EXPECT_EQ(data[1][0].value<QModelIndex>(), model.index(0, 0));
    EXPECT_EQ(data[1][1].value<QModelIndex>(), model.index(2, 3));
}

TEST(RecordGridModel, MapsGridRowsToModelRows)
{
    EXPECT_EQ(RecordGridModel::gridRow(0), 1);
    EXPECT_EQ(RecordGridModel::modelRow(1), 0);
    EXPECT_EQ(RecordGridModel::modelRow(RecordGridModel::gridRow(7)), 7);
}

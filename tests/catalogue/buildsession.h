#pragma once

#include "catalogue/catalogue.h"
#include "catalogue/recordtree.h"
#include "catalogue/recordtreebuild.h"
#include "core/host.h"
#include "core/record.h"
#include "core/recorddecoder.h"
#include "core/spans.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace Corvella::Testing {

// Records what a build tells the window: stages, gauges, messages and host calls, in order.
class BuildLog final : public ProgressSink, public StopSignal, public MessageSink, public TreeBuildHost
{
public:
    QStringList calls;      // every call but the stop checks, in order
    QStringList messages;
    std::vector<std::pair<QString, int>> gauges; // (stage at the time, value), in order
    QString stage;
    QString counter;
    mutable qsizetype checks = 0;
    // Run at every check for a stop (after counting it); a stop is asked for when it returns true.
    std::function<bool(qsizetype)> onCheck;
    // The node the build selected last; -1 before it selected one.
    qint32 selected = -1;
    // Run when the build shows the first record.
    std::function<void()> onShow;

    void setStage(const QString &label) override
    {
        stage = label;
        calls << QStringLiteral("stage ") + label;
    }
    void setGauge(int value) override { gauges.emplace_back(stage, value); }
    // The gauge values reported during one stage, in order.
    std::vector<int> gaugesDuring(const QString &during) const
    {
        std::vector<int> values;
        for (const auto &[label, value] : gauges) {
            if (label == during)
                values.push_back(value);
        }
        return values;
    }
    bool isStopRequested() const override
    {
        ++checks;
        return onCheck && onCheck(checks);
    }
    void showMessage(const QString &text) override
    {
        messages << text;
        calls << QStringLiteral("message ") + text;
    }
    void beginBatch() override { calls << QStringLiteral("beginBatch"); }
    void endBatch() override { calls << QStringLiteral("endBatch"); }
    void suspendTreeRedraw() override { calls << QStringLiteral("suspend"); }
    void resumeTreeRedraw() override { calls << QStringLiteral("resume"); }
    void setRecordCounter(const QString &text) override
    {
        counter = text;
        calls << QStringLiteral("counter ") + text;
    }
    void selectFirstNodeAtTop(qint32 node) override
    {
        selected = node;
        calls << QStringLiteral("selectFirst");
    }
    void showFirstRecord() override
    {
        calls << QStringLiteral("show");
        if (onShow)
            onShow();
    }
    void focusTree() override { calls << QStringLiteral("focus"); }
    void topLevelNodesPlaced(qsizetype nodes) override { calls << QStringLiteral("placed %1").arg(nodes); }
};

// The working tables of one window and a builder over them.
struct BuildSession
{
    BuildLog log;
    RecordDecoder decoder{log};
    // The record span list.
    SpanList spanList;
    RecordCatalogue catalogue;
    RecordTree tree;
    RecordTreeBuilder builder{catalogue, tree, decoder, log, log, log, log};
    FileText text;
    qsizetype shownRow = -2;
    QString shownRecord;

    BuildSession()
    {
        log.onShow = [this] {
            shownRow = CatalogueRowOfNode(tree, catalogue, log.selected);
            shownRecord = shownRow >= 0 ? catalogue.recordText(shownRow) : QString();
        };
    }

    // SplitRecords, then BuildRecordTree, as opening a file does.
    void build(const FileText &fileText)
    {
        text = fileText;
        SplitRecords(text, spanList);
        builder.BuildRecordTree(text, spanList);
    }

    // The nodes in tree order as "depth caption".
    QStringList treeLines() const
    {
        QStringList lines;
        for (qint32 p = 0; p < qint32(tree.laidOutCount()); ++p) {
            const qint32 node = tree.nodeAt(p);
            lines << QString::number(tree.depth(node)) + u' ' + tree.caption(node);
        }
        return lines;
    }
};

} // namespace Corvella::Testing

// Shows a big record tree in a tree view set up like the window's Tree_BR and times what the
// user does with it: the first paint after a build, expanding and collapsing everything,
// selecting a node, scrolling, expanding again after a new build, and showing only the nodes a
// search found and then the whole tree again.
//
// QT_QPA_PLATFORM=offscreen corvella-bench-treeview [sets] [volumes per set] [single records per set] [runs] [chain]
// (default 100000 sets of 3 volumes and 6 single records: 700,000 top-level nodes, 300,000 children;
// "chain": each volume but the first is a child of the volume before it). With
// CORVELLA_TREE_NONUNIFORM=1 the view does not assume uniform row heights.

#include "benchrecords.h"
#include "catalogue/catalogue.h"
#include "catalogue/recordtree.h"
#include "catalogue/recordtreebuild.h"
#include "catalogue/recordtreemodel.h"
#include "core/host.h"
#include "core/record.h"
#include "core/recorddecoder.h"
#include "core/spans.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QString>
#include <QTreeView>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace Corvella;
using namespace Corvella::Bench;

namespace {

// Per set: the set, its single neighbours, then its volumes, each linked to the set or, in a
// chain, to the volume before it.
QString makeFile(qint64 sets, qint64 volumesPerSet, qint64 singlesPerSet, bool chain)
{
    QString text;
    text.reserve(sets * (1 + volumesPerSet + singlesPerSet) * 110);
    qint64 record = 0;
    for (qint64 s = 0; s < sets; ++s) {
        const QString set = QStringLiteral("RU\\SET\\") + QString::number(s);
        appendRecord(text, set, QString(), QStringLiteral("Set ") + QString::number(record++));
        for (qint64 k = 0; k < singlesPerSet; ++k)
            appendRecord(text, QStringLiteral("RU\\ONE\\") + QString::number(s * singlesPerSet + k), QString(),
                         QStringLiteral("Single ") + QString::number(record++));
        for (qint64 k = 0; k < volumesPerSet; ++k) {
            const QString link = chain && k > 0 ? QStringLiteral("RU\\VOL\\") + QString::number(s * volumesPerSet + k - 1) : set;
            appendRecord(text, QStringLiteral("RU\\VOL\\") + QString::number(s * volumesPerSet + k), link,
                         QStringLiteral("Volume ") + QString::number(record++));
        }
    }
    text.squeeze();
    return text;
}

// The window's redraw suspension around a build, and its "first node selected at the top".
class ViewHost final : public TreeBuildHost
{
public:
    ViewHost(QTreeView &view, RecordTreeModel &model) : m_view(view), m_model(model) {}
    void suspendTreeRedraw() override { m_view.setUpdatesEnabled(false); }
    void resumeTreeRedraw() override { m_view.setUpdatesEnabled(true); }
    void setRecordCounter(const QString &) override {}
    void selectFirstNodeAtTop(qint32 node) override
    {
        const QModelIndex index = m_model.indexOfNode(node);
        m_view.setCurrentIndex(index);
        m_view.scrollTo(index, QAbstractItemView::PositionAtTop);
    }
    void showFirstRecord() override {}
    void focusTree() override {}

private:
    QTreeView &m_view;
    RecordTreeModel &m_model;
};

// Runs what is pending (the view's delayed layout, posted updates) and paints the view now.
void settleAndPaint(QTreeView &view)
{
    QCoreApplication::processEvents();
    view.viewport()->repaint();
    QCoreApplication::processEvents();
}

double millisecondsOf(const std::function<void()> &step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    return double(clock.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 sets = argc > 1 ? std::atoll(argv[1]) : 100000;
    const qint64 volumesPerSet = argc > 2 ? std::atoll(argv[2]) : 3;
    const qint64 singlesPerSet = argc > 3 ? std::atoll(argv[3]) : 6;
    const int runs = argc > 4 ? std::atoi(argv[4]) : 3;
    const bool chain = argc > 5 && std::strcmp(argv[5], "chain") == 0;
    if (sets <= 0 || volumesPerSet < 0 || singlesPerSet < 0 || runs <= 0) {
        std::fprintf(stderr, "usage: corvella-bench-treeview [sets] [volumes per set] [single records per set] [runs] [chain]\n");
        return 2;
    }

    QElapsedTimer clock;
    clock.start();
    const QString text = makeFile(sets, volumesPerSet, singlesPerSet, chain);
    std::printf("file text: %lld records, %.0f MB as UTF-16, made in %.2f s\n",
                (long long)(sets * (1 + volumesPerSet + singlesPerSet)), double(text.size()) * 2 / 1e6,
                double(clock.nsecsElapsed()) / 1e9);
    NullMessageSink messages;
    NeverStop stop;
    NullProgressSink progress;
    RecordDecoder decoder(messages);
    SpanList spanList;
    RecordCatalogue catalogue;
    RecordTree tree;
    RecordTreeModel model(tree);

    // Tree_BR as the window sets it up.
    QTreeView view;
    view.setHeaderHidden(true);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setIndentation(20);
    view.setUniformRowHeights(qEnvironmentVariableIntValue("CORVELLA_TREE_NONUNIFORM") == 0);
    view.setModel(&model);
    view.resize(800, 600);
    view.show();
    settleAndPaint(view);

    ViewHost host(view, model);
    RecordTreeBuilder builder(catalogue, tree, decoder, messages, progress, stop, host);
    const auto build = [&] {
        SplitRecords(text, spanList);
        builder.BuildRecordTree(text, spanList);
    };

    struct Step
    {
        const char *name;
        std::vector<double> ms;
    };
    std::vector<Step> steps = {
        {"build (split, passes; view attached)", {}},
        {"model reset + first paint", {}},
        {"view reset + layout + paint", {}},
        {"expandAll + repaint", {}},
        {"collapseAll + repaint", {}},
        {"expandAll again + repaint", {}},
        {"select middle node + scrollTo + repaint", {}},
        {"scroll to 10 random places + repaints", {}},
        {"new build, all expanded (split, passes)", {}},
        {"expandAll after the new build + repaint", {}},
        {"collapseAll + repaint", {}},
        {"filter to 100,000 found + expandAll + paint", {}},
        {"whole tree again + paint", {}},
    };
    std::mt19937_64 random(7);
    qsizetype nodes = 0;
    qint32 topLevel = 0;
    for (int run = 0; run < runs; ++run) {
        // The passes reset the model (cleared, then laid out); selecting the first node at the
        // end lays the view out.
        steps[0].ms.push_back(millisecondsOf(build));
        nodes = tree.count();
        topLevel = tree.topLevelCount();
        steps[1].ms.push_back(millisecondsOf([&] { settleAndPaint(view); }));
        steps[2].ms.push_back(millisecondsOf([&] {
            view.reset();
            settleAndPaint(view);
        }));
        steps[3].ms.push_back(millisecondsOf([&] {
            view.expandAll();
            settleAndPaint(view);
        }));
        steps[4].ms.push_back(millisecondsOf([&] {
            view.collapseAll();
            settleAndPaint(view);
        }));
        steps[5].ms.push_back(millisecondsOf([&] {
            view.expandAll();
            settleAndPaint(view);
        }));
        // A child in the middle of the tree order, all expanded.
        qint32 middle = -1;
        for (qint32 p = qint32(tree.count() / 2); p < qint32(tree.count()) && (middle < 0 || tree.depth(middle) == 0); ++p)
            middle = tree.nodeAt(p);
        steps[6].ms.push_back(millisecondsOf([&] {
            const QModelIndex index = model.indexOfNode(middle);
            view.setCurrentIndex(index);
            view.scrollTo(index);
            settleAndPaint(view);
        }));
        if (RecordTreeModel::nodeOf(view.currentIndex()) != middle) {
            std::fprintf(stderr, "the middle node is not current\n");
            return 1;
        }
        steps[7].ms.push_back(millisecondsOf([&] {
            QScrollBar *bar = view.verticalScrollBar();
            for (int k = 0; k < 10; ++k) {
                bar->setValue(int(random() % quint64(bar->maximum() + 1)));
                settleAndPaint(view);
            }
        }));
        steps[8].ms.push_back(millisecondsOf(build));
        steps[9].ms.push_back(millisecondsOf([&] {
            view.expandAll();
            settleAndPaint(view);
        }));
        steps[10].ms.push_back(millisecondsOf([&] {
            view.collapseAll();
            settleAndPaint(view);
        }));
        // As the window shows what a search found: every tenth node, half of them children, under
        // their parents; then the whole tree with the same node current.
        std::vector<qint32> found;
        for (qint32 node = 0; node < qint32(tree.count()) && found.size() < 100000; node += qint32(std::max<qsizetype>(1, tree.count() / 100000)))
            found.push_back(node);
        steps[11].ms.push_back(millisecondsOf([&] {
            model.setFilter(found);
            view.expandAll();
            view.setCurrentIndex(model.indexOfNode(found.front()));
            settleAndPaint(view);
        }));
        steps[12].ms.push_back(millisecondsOf([&] {
            model.clearFilter();
            const QModelIndex index = model.indexOfNode(found.front());
            view.setCurrentIndex(index);
            view.scrollTo(index, QAbstractItemView::PositionAtCenter);
            settleAndPaint(view);
        }));
    }

    std::printf("tree: %lld nodes, %d top-level; view %s row heights; %d runs\n", (long long)nodes, topLevel, view.uniformRowHeights() ? "uniform" : "non-uniform", runs);
    std::printf("%-42s %10s %10s %10s\n", "step", "median ms", "min ms", "max ms");
    for (const Step &step : steps) {
        std::printf("%-42s %10.1f %10.1f %10.1f\n", step.name, median(step.ms),
                    *std::min_element(step.ms.begin(), step.ms.end()), *std::max_element(step.ms.begin(), step.ms.end()));
    }
    std::printf("peak memory: %ld MB\n", peakMegabytes());
    return 0;
}

// Filling a report list view with 10,000 items of two sub-items and
// measuring every text's width, as the main window and the grid sizing do,
// beside a plain Qt tree widget doing the same in one run.
#include <QApplication>
#include <QFontMetrics>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

#include "platform/vcl/TListView.h"

namespace {

constexpr int Items = 10000;

void NeedApplication()
{
    static int Argc = 1;
    static char Name[] = "bench_list_view";
    static char *Argv[] = {Name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication App(Argc, Argv);
}

std::string Text(const char *Prefix, int I) { return Prefix + std::to_string(I * 7919 % 100003); }

void ListView(benchmark::State &State)
{
    NeedApplication();
    for (auto _ : State) {
        TListView View(nullptr);
        View.AddColumn("Variable", 120);
        View.AddColumn("Values", 200);
        View.AddColumn("Labels", 200);
        View.BeginUpdate();
        for (int I = 0; I < Items; ++I) {
            TListItem *Item = View.AddItem();
            Item->Caption = Text("Item ", I);
            Item->SubItems = {Text("Value ", I), Text("Label ", I)};
            // Comes after both assignments, so that the view is told of the item once its caption
            // and sub-items are in place.
            View.ItemChanged(I);
        }
        View.EndUpdate();
        int64_t Widest = 0;
        for (int I = 0; I < Items; ++I) {
            const TListItem *Item = View.Item(I);
            // Three widths are taken per item, the caption's here and the two sub-items' below,
            // 30,000 a round.
            Widest = std::max<int64_t>(Widest, View.StringWidth(Item->Caption));
            for (const std::string &S : Item->SubItems)
                Widest = std::max<int64_t>(Widest, View.StringWidth(S));
        }
        // Widest has no other use; without this the compiler could drop measuring work whose
        // result goes nowhere.
        benchmark::DoNotOptimize(Widest);
    }
    State.SetItemsProcessed(State.iterations() * Items);
}

void PlainTreeWidget(benchmark::State &State)
{
    // Has to come before the tree is made: Qt widgets need a QApplication to exist.
    NeedApplication();
    for (auto _ : State) {
        QTreeWidget Tree;
        Tree.setRootIsDecorated(false);
        // Lets Qt take one row's height for all rows instead of working out each.
        Tree.setUniformRowHeights(true);
        Tree.setHeaderLabels({"Variable", "Values", "Labels"});
        Tree.setUpdatesEnabled(false);
        for (int I = 0; I < Items; ++I) {
            auto *Row = new QTreeWidgetItem;
            Row->setText(0, QString::fromStdString(Text("Item ", I)));
            Row->setText(1, QString::fromStdString(Text("Value ", I)));
            Row->setText(2, QString::fromStdString(Text("Label ", I)));
            // The tree takes ownership of the row here and deletes it when it goes out of scope at
            // the end of the round.
            Tree.addTopLevelItem(Row);
        }
        Tree.setUpdatesEnabled(true);
        const QFontMetrics Metrics(Tree.font());
        int64_t Widest = 0;
        // The texts are read back from the tree, so fetching them is timed along with measuring,
        // as on the list view's side.
        for (int I = 0; I < Items; ++I)
            for (int C = 0; C < 3; ++C)
                Widest = std::max<int64_t>(
                    Widest, Metrics.horizontalAdvance(Tree.topLevelItem(I)->text(C)));
        benchmark::DoNotOptimize(Widest);
    }
    State.SetItemsProcessed(State.iterations() * Items);
}

BENCHMARK(ListView)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainTreeWidget)->Unit(benchmark::kMillisecond);

} // namespace

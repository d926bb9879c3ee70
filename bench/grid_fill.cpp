// needs: qt
// Fills 10,000 rows of five short Chinese texts into the kit's advanced grid and into a QTableView over a
// minimal table model, each followed by its first paint, then scrolls each through 100 positions with a
// paint after every step. Prints both times and their ratios; exits 1 when the grid is more than 2x the
// table's fill + first paint or more than 1.2x its scrolling.

#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiFont.h"
#include "common/exui/ExuiOperations.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// At 30 pixels a row, the 660-pixel view shows 22 rows of the 300,000 pixels that 10,000 rows
// take, and five columns of 180 pixels fill 900 of its 960. Both widgets are sized from these
// constants, which keeps their paints comparable.
constexpr int kRows = 10000;
constexpr int kColumns = 5;
constexpr int kRowHeight = 30;
constexpr int kColumnWidth = 180;
constexpr int kScrollSteps = 100;
// Odd, so that the median is a measured round: the fifth of nine sorted values.
constexpr int kRounds = 9;
constexpr int kViewWidth = 960;
constexpr int kViewHeight = 660;

using Clock = std::chrono::steady_clock;
using Row = std::array<Text, kColumns>;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The length is passed explicitly, so the units need no terminator; the QString holds its own
// copy.
QString toQString(const Text& text)
{
    return QString::fromUtf16(text.Units().data(), static_cast<qsizetype>(text.Length()));
}

std::vector<Row> makeRows()
{
    const char* const names[] = {"张三", "李四", "王五", "赵六", "孙七", "周八", "吴九", "郑十"};
    const char* const herbs[] = {"当归", "黄芪", "白术", "茯苓", "甘草", "川芎", "党参", "陈皮"};
    const char* const kinds[] = {"男", "女"};
    const char* const states[] = {"待诊", "正在接诊", "已完成", "欠费"};
    std::vector<Row> rows;
    rows.reserve(kRows);
    // The values cycle by index, so every run gets identical texts. Row 9, for example, gets name
    // 1 (李四), kind 1 (女), 29岁, herb 9 / 3 = 3 (茯苓10克) and state 1 (正在接诊).
    for (int i = 0; i < kRows; ++i) {
        rows.push_back({Text(names[i % 8]),
                        Text(kinds[i % 2]),
                        Text::FromInt(20 + i % 60) + Text("岁"),
                        Text(herbs[(i / 3) % 8]) + Text("10克"),
                        Text(states[i % 4])});
    }
    return rows;
}

QFont benchFont()
{
    return ExuiFont::Make("微软雅黑", 16);
}

// Keeps the cells already converted to QString, so the conversion counts in the fill and a paint
// only fetches shared strings.
class PlainModel : public QAbstractTableModel
{
public:
    void Fill(const std::vector<Row>& rows)
    {
        // The rows change only between the begin and end of the reset; the attached view then
        // drops what it knew of the model and asks for the counts again.
        beginResetModel();
        m_rows.clear();
        m_rows.reserve(rows.size());
        for (const Row& row : rows) {
            std::array<QString, kColumns> cells;
            for (int c = 0; c < kColumns; ++c) {
                cells[static_cast<size_t>(c)] = toQString(row[static_cast<size_t>(c)]);
            }
            m_rows.push_back(std::move(cells));
        }
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override
    {
        // In a flat table a valid parent is a cell, and cells have no children.
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // An empty answer for the other roles leaves font, colours and alignment to the view's
        // defaults.
        if (role != Qt::DisplayRole) {
            return {};
        }
        // The index is not checked, so it must lie within the counts reported above.
        return m_rows[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
    }

private:
    std::vector<std::array<QString, kColumns>> m_rows;
};

struct Timing
{
    double fill = 0;
    double scroll = 0;
};

// Spreads the steps evenly from the top to the end of the scroll range, in whatever unit the bar
// uses. With a maximum of 9978, step 1 goes to 9978 * 1 / 99 = 100 and step 99 to 9978 exactly.
// The product is taken in long long so that a large range cannot overflow int.
void scrollThrough(QAbstractScrollArea& area)
{
    QScrollBar* bar = area.verticalScrollBar();
    const int maximum = bar->maximum();
    for (int step = 0; step < kScrollSteps; ++step) {
        bar->setValue(static_cast<int>(static_cast<long long>(maximum) * step / (kScrollSteps - 1)));
        // repaint() paints before it returns; update() would leave the paint to the event loop,
        // which does not run here.
        area.viewport()->repaint();
    }
}

Timing runGrid(const std::vector<Row>& rows)
{
    QWidget window;
    window.resize(kViewWidth + 20, kViewHeight + 20);
    AdvancedGridEx grid;
    grid.Create(&window, "高级表格Ex_基准");
    grid.SetRect(0, 0, kViewWidth, kViewHeight);
    SetAttribute_AdvancedGridEx(grid, AdvancedGridEx::kAttributeScrollBars, 1);
    SetAttribute_AdvancedGridEx(grid, AdvancedGridEx::kAttributeDisplayStyle, 1);
    const ByteBuffer font = ExuiFont::Descriptor("微软雅黑", 16);
    ControlLockUpdate(grid);
    // Each column is inserted with -1 and then addressed as c, so the insertion has to append for
    // the index to match.
    for (int c = 0; c < kColumns; ++c) {
        InsertColumn_AdvancedGridEx(grid, -1, 1, 100);
        ControlInsertElement(grid, c, -1, 1);
        ControlSetElementAttribute_Text(grid, c, 0, 4, 0, kColumnWidth - 8, kRowHeight, font, 1);
        SetColumnAttribute_AdvancedGridEx(grid, c, kColumnWidth);
    }
    ControlUnlockUpdate(grid);
    // Showing the window and handling its events before the clock starts keeps set-up out of the
    // fill time.
    window.show();
    QApplication::processEvents();
    // The cast is unchecked: the grid's widget must really be a scroll area.
    auto* area = static_cast<QAbstractScrollArea*>(grid.Widget());

    Timing timing;
    const Clock::time_point start = Clock::now();
    ControlLockUpdate(grid);
    for (const Row& row : rows) {
        // The returned index addresses the new row's cells.
        const int32_t r = InsertItem_AdvancedGridEx(grid, -1, 1, 0, kRowHeight);
        for (int c = 0; c < kColumns; ++c) {
            ControlSetElementData_Text(grid, kCellElement, r, c, 0, 0, 1, 0, row[static_cast<size_t>(c)], 0xFF606060u);
        }
    }
    ControlUnlockUpdate(grid);
    area->viewport()->repaint();
    timing.fill = millisecondsSince(start);

    const Clock::time_point scrollStart = Clock::now();
    scrollThrough(*area);
    timing.scroll = millisecondsSince(scrollStart);
    return timing;
}

Timing runTable(const std::vector<Row>& rows)
{
    QWidget window;
    window.resize(kViewWidth + 20, kViewHeight + 20);
    PlainModel model;
    // Declared after the window and the model, the view is destroyed first: it leaves its parent
    // before the window goes, and its model outlives it.
    QTableView view(&window);
    view.setGeometry(0, 0, kViewWidth, kViewHeight);
    view.setFont(benchFont());
    view.verticalHeader()->setDefaultSectionSize(kRowHeight);
    view.verticalHeader()->hide();
    view.horizontalHeader()->hide();
    view.setModel(&model);
    for (int c = 0; c < kColumns; ++c) {
        view.setColumnWidth(c, kColumnWidth);
    }
    window.show();
    QApplication::processEvents();

    Timing timing;
    const Clock::time_point start = Clock::now();
    model.Fill(rows);
    // Setting the widths again falls inside the timed span, so it counts towards the table's fill.
    for (int c = 0; c < kColumns; ++c) {
        view.setColumnWidth(c, kColumnWidth);
    }
    view.viewport()->repaint();
    timing.fill = millisecondsSince(start);

    const Clock::time_point scrollStart = Clock::now();
    scrollThrough(view);
    timing.scroll = millisecondsSince(scrollStart);
    return timing;
}

// Takes a copy, so sorting leaves the caller's samples in order. The list must not be empty; an
// even count would give the upper of the two middle values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // The final 0 keeps a platform already set in the environment. This must precede QApplication,
    // which picks its platform plugin when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::vector<Row> rows = makeRows();

    // One warm-up round of each loads fonts and glyph caches before anything is timed.
    runGrid(rows);
    runTable(rows);
    std::vector<double> gridFill, gridScroll, tableFill, tableScroll;
    // Grid and table alternate within a round, so a slow spell of the machine tends to touch both.
    for (int round = 0; round < kRounds; ++round) {
        const Timing grid = runGrid(rows);
        const Timing table = runTable(rows);
        gridFill.push_back(grid.fill);
        gridScroll.push_back(grid.scroll);
        tableFill.push_back(table.fill);
        tableScroll.push_back(table.scroll);
    }
    const double fillRatio = median(gridFill) / median(tableFill);
    const double scrollRatio = median(gridScroll) / median(tableScroll);
    std::printf("rows %d x %d, median of %d rounds\n", kRows, kColumns, kRounds);
    std::printf("fill + first paint: AdvancedGridEx %.2f ms, QTableView %.2f ms, ratio %.2f (limit 2.00)\n",
                median(gridFill),
                median(tableFill),
                fillRatio);
    std::printf("scroll %d steps:    AdvancedGridEx %.2f ms, QTableView %.2f ms, ratio %.2f (limit 1.20)\n",
                kScrollSteps,
                median(gridScroll),
                median(tableScroll),
                scrollRatio);
    // Both limits are inclusive and both must hold. A table median of zero gives infinity or NaN,
    // which fails the comparison.
    const bool ok = fillRatio <= 2.0 && scrollRatio <= 1.2;
    std::printf("%s\n", ok ? "within limits" : "OUT OF LIMITS");
    return ok ? 0 : 1;
}

// Tables: rows (directly or in row groups) of cells with colspan; column widths from the cells'
// narrowest and widest content, spread over the table's width; cells of a row share its height.
#include "platform/htmlengine/LayoutEngine.h"

#include <algorithm>
#include <cwchar>

namespace hl {

namespace {

// A cell may span no more columns than this; larger spans are taken as this many.
constexpr int kMaxColumnSpan = 1000;

// A cell's place in the column grid: the first column it covers and how many. For each cell,
// column + span stays within the column count that collectRows reports, so arrays with one entry
// per column can be indexed over that range.
struct Cell {
    Node* node;
    int column;
    int span;
};

struct Row {
    Node* node;
    std::vector<Cell> cells;
};

// Flattens direct rows and grouped rows into one list in document order. Each row counts its
// columns from 0, and columns ends as the largest total of spans in a row: rows with spans 1+1 and
// 3 give 3. A row without cells stays in the list.
std::vector<Row> collectRows(Node* table, int& columns)
{
    std::vector<Row> rows;
    columns = 0;
    auto addRow = [&](Node* rowNode) {
        Row row{rowNode, {}};
        int column = 0;
        for (Node* cell : rowNode->children) {
            if (!cell->isElement() || cell->style.display == Display::None)
                continue;
            int span = 1;
            // Text without a leading number reads as 0, which is raised to 1, as are negative
            // values; "5000" is cut to 1000.
            if (const std::wstring* text = cell->attr("colspan"))
                span = std::max(1, std::min(kMaxColumnSpan, static_cast<int>(std::wcstol(text->c_str(), nullptr, 10))));
            row.cells.push_back({cell, column, span});
            column += span;
        }
        columns = std::max(columns, column);
        rows.push_back(row);
    };
    for (Node* child : table->children) {
        if (!child->isElement())
            continue;
        if (child->style.display == Display::TableRow) {
            addRow(child);
        } else if (child->style.display == Display::TableRowGroup) {
            // Only rows directly inside the group are taken; a group nested in a group is passed
            // over.
            for (Node* grouped : child->children)
                if (grouped->isElement() && grouped->style.display == Display::TableRow)
                    addRow(grouped);
        }
    }
    return rows;
}

// The widths hold columns alone: spacing, borders and padding are not in the sums and are added by
// layoutTable.
struct ColumnWidths {
    std::vector<float> min, max;
    float sumMin = 0, sumMax = 0;
};

// Narrowest and widest width of each column, from the cells that span one column first; a spanning
// cell then widens its columns evenly by what they lack.
ColumnWidths measureColumns(LayoutEngine& engine, const std::vector<Row>& rows, int columns, float spacing,
                            float containingWidth)
{
    ColumnWidths widths;
    widths.min.assign(columns, 0);
    widths.max.assign(columns, 0);
    // Keeps every cell's measure in the order of row.cells, so the second pass can use it without
    // measuring the content again.
    std::vector<std::vector<Intrinsic>> cellWidths(rows.size());
    for (size_t rowIndex = 0; rowIndex < rows.size(); ++rowIndex)
        for (const Cell& cell : rows[rowIndex].cells) {
            Intrinsic content = engine.intrinsic(cell.node);
            const Length& width = cell.node->style.width;
            // A percentage counts against the width around the table and fixes both limits: 50% of
            // 400 gives 200 for each, or the narrowest content width if that is larger.
            if (width.unit == Length::Percent && containingWidth > 0)
                content.min = content.max = std::max(content.min, width.value * containingWidth / 100);
            cellWidths[rowIndex].push_back(content);
            if (cell.span == 1) {
                widths.min[cell.column] = std::max(widths.min[cell.column], content.min);
                widths.max[cell.column] = std::max(widths.max[cell.column], content.max);
            }
        }
    // Spanning cells come second because what they lack depends on the widths the single cells
    // have set. They run in document order, so a later one sees what an earlier one added.
    for (size_t rowIndex = 0; rowIndex < rows.size(); ++rowIndex)
        for (size_t cellIndex = 0; cellIndex < rows[rowIndex].cells.size(); ++cellIndex) {
            const Cell& cell = rows[rowIndex].cells[cellIndex];
            if (cell.span == 1)
                continue;
            float haveMin = 0, haveMax = 0;
            for (int column = cell.column; column < cell.column + cell.span; ++column) {
                haveMin += widths.min[column];
                haveMax += widths.max[column];
            }
            // The gaps between spanned columns are room for the cell too. With span 2, spacing 2,
            // a minimum of 100 and columns of 30 and 40, 100 - 2 - 70 = 28 is lacking and each
            // column gains 14.
            float inner = spacing * (cell.span - 1);
            float addMin = std::max(0.0f, cellWidths[rowIndex][cellIndex].min - inner - haveMin) / cell.span;
            float addMax = std::max(0.0f, cellWidths[rowIndex][cellIndex].max - inner - haveMax) / cell.span;
            for (int column = cell.column; column < cell.column + cell.span; ++column) {
                widths.min[column] += addMin;
                widths.max[column] += addMax;
                // The minimum may have grown past the maximum; spreadColumns needs max to be no
                // less than min.
                widths.max[column] = std::max(widths.max[column], widths.min[column]);
            }
        }
    for (int column = 0; column < columns; ++column) {
        widths.sumMin += widths.min[column];
        widths.sumMax += widths.max[column];
    }
    return widths;
}

// The columns' widths for the room the table gives them: the widest widths, stretched in proportion
// when the table's width is set; else between narrowest and widest in proportion to their difference.
std::vector<float> spreadColumns(const ColumnWidths& measured, float available, bool fixedWidth)
{
    const size_t columns = measured.min.size();
    std::vector<float> widths(columns, 0);
    // Between the limits each column gets the same share of its own range: minimums 50 and 50,
    // maximums 100 and 200 and room for 200 give 75 and 125. When both sums are equal the minimum
    // is used, which avoids dividing by zero.
    for (size_t column = 0; column < columns; ++column) {
        const float min = measured.min[column], max = measured.max[column];
        // Columns with maximums 100 and 300 in a room of 500 become 125 and 375 if the table's
        // width is set, and stay 100 and 300 if not. If all maximums are 0, the columns share the
        // room equally.
        if (available >= measured.sumMax)
            widths[column] = measured.sumMax > 0
                ? max + (fixedWidth ? (available - measured.sumMax) * max / measured.sumMax : 0)
                : available / columns;
        else if (measured.sumMax > measured.sumMin)
            widths[column] = min + (max - min) * (available - measured.sumMin) / (measured.sumMax - measured.sumMin);
        else
            widths[column] = min;
    }
    return widths;
}

// Built once per table and shared by its rows, which is what makes their cells line up.
struct TableGeometry {
    float contentX; // left of the table's content box
    float innerWidth; // table width less its borders and padding
    float spacing;
    std::vector<float> columnWidths;
};

// Lays out one row's cells at the cursor; every cell takes the row's height and its content moves down
// for middle and bottom alignment. The extent's baseline is the first cell's that has a line.
Extent layoutRow(LayoutEngine& engine, const Row& row, const TableGeometry& table, float cursor)
{
    DisplayList& out = engine.out();
    const int columns = static_cast<int>(table.columnWidths.size());
    // Reserved ahead of the cells so that the row's fill precedes their items in the display list;
    // it is filled in at the end, when the height is known.
    const size_t rowSlot = engine.reserveSlot();
    float rowHeight = row.node->style.height.unit == Length::Px ? row.node->style.height.value : 0;
    float baseline = -1;
    std::vector<size_t> cellSlots, cellEnds;
    for (const Cell& cell : row.cells) {
        // Each column to the left adds its width and one gap: with contentX 10, spacing 2 and a
        // first column of 50, the cell in column 1 starts at 10 + 2 + 50 + 2 = 64.
        float cellX = table.contentX + table.spacing;
        for (int column = 0; column < cell.column; ++column)
            cellX += table.columnWidths[column] + table.spacing;
        float cellWidth = table.spacing * (cell.span - 1);
        for (int column = cell.column; column < cell.column + cell.span && column < columns; ++column)
            cellWidth += table.columnWidths[column];
        // The range of display items belonging to this cell, kept as indexes because the list goes
        // on growing.
        cellSlots.push_back(out.items.size());
        Extent laid = engine.layoutBlock(cell.node, cellX, cursor, cellWidth, cellWidth);
        if (baseline < 0)
            baseline = laid.firstBaseline;
        cellEnds.push_back(out.items.size());
        rowHeight = std::max(rowHeight, laid.height);
    }
    // A second loop, because the row's height is final only after its last cell is laid out.
    for (size_t index = 0; index < row.cells.size(); ++index) {
        Node* cell = row.cells[index].node;
        // For a cell 20 high in a row of 60, extra is 40: middle moves the content by 20, bottom
        // by 40, and other alignments leave it at the top.
        const float extra = rowHeight - cell->height;
        const VerticalAlign align = cell->style.verticalAlign;
        const float dy = align == VerticalAlign::Middle ? extra / 2 : align == VerticalAlign::Bottom ? extra : 0;
        if (dy > 0) {
            // The cell's own box and decoration slots stay; only its content moves.
            const float cellX = cell->x, cellY = cell->y;
            out.translate(cellSlots[index] + 2, cellEnds[index], 0, dy);
            engine.translateSubtree(cell, 0, dy);
            cell->x = cellX;
            cell->y = cellY;
        }
        cell->height = rowHeight;
        // The cell's first two items are stretched to the row's height, so that short cells fill
        // the row as tall ones do.
        out.items[cellSlots[index]].rect.height = rowHeight;
        out.items[cellSlots[index] + 1].rect.height = rowHeight;
    }
    row.node->x = table.contentX;
    row.node->y = cursor;
    row.node->width = table.innerWidth;
    row.node->height = rowHeight;
    // The reference is taken only now, since adding items for the cells could have invalidated an
    // earlier one.
    PaintItem& rowFill = out.items[rowSlot];
    // The fill leaves out the spacing at the table's left and right, though the row node itself
    // spans the whole inner width.
    rowFill.rect = {table.contentX + table.spacing, cursor, table.innerWidth - 2 * table.spacing, rowHeight};
    rowFill.color = row.node->style.hidden ? 0 : row.node->style.background;
    return {rowHeight, baseline};
}

} // namespace

// A forcedBorderWidth of 0 or more overrides the table's own width; a negative one means none is
// forced. The columns are measured before the width is chosen, and spread only after it is final.
Extent LayoutEngine::layoutTable(Node* table, float x, float y, float containingWidth, float forcedBorderWidth)
{
    const ComputedStyle& style = table->style;
    BoxEdges edges = edgesOf(style, containingWidth);
    int columns = 0;
    std::vector<Row> rows = collectRows(table, columns);
    const float spacing = style.borderCollapse ? 0 : style.borderSpacing;
    const ColumnWidths measured = measureColumns(*this, rows, columns, spacing, containingWidth);
    // There is a gap before, between and after the columns: 3 columns with spacing 2 take 8 pixels
    // beside borders and padding.
    const float extras = edges.innerHorizontal() + spacing * (columns + 1);

    // The table's border box width.
    float tableWidth;
    // Decides whether spare room stretches the columns beyond their widest content.
    const bool fixedWidth = forcedBorderWidth >= 0 || !style.width.isAuto();
    if (forcedBorderWidth >= 0)
        tableWidth = forcedBorderWidth;
    else if (!style.width.isAuto())
        tableWidth = style.width.resolve(containingWidth) + edges.innerHorizontal();
    else
        tableWidth = std::min(std::max(0.0f, containingWidth - edges.margin[Left] - edges.margin[Right]),
                              measured.sumMax + extras);
    // A table is never squeezed below its columns' minimums, even if it then overflows its
    // container. This also keeps the room handed to spreadColumns from falling below sumMin.
    tableWidth = std::max(tableWidth, measured.sumMin + extras);

    // Centring needs the final width: 320 in a container of 500 leaves a left margin of 90. A
    // table wider than its container starts at the left edge.
    if (style.margin[Left].isAuto() && style.margin[Right].isAuto())
        edges.margin[Left] = std::max(0.0f, (containingWidth - tableWidth) / 2);
    table->x = x + edges.margin[Left];
    table->y = y;
    table->width = tableWidth;
    // Holds the table's place in the list ahead of its rows; emitBoxDecoration gets it once the
    // height is known.
    const size_t tableSlot = reserveSlot();
    const TableGeometry geometry{table->x + edges.border[Left] + edges.padding[Left],
                                 tableWidth - edges.innerHorizontal(), spacing,
                                 spreadColumns(measured, tableWidth - extras, fixedWidth)};
    const float contentTop = table->y + edges.border[Top] + edges.padding[Top];
    float cursor = contentTop + spacing;
    float baseline = -1;
    for (const Row& row : rows) {
        Extent laid = layoutRow(*this, row, geometry, cursor);
        if (baseline < 0)
            baseline = laid.firstBaseline;
        cursor += laid.height + spacing;
    }
    // The cursor has passed the gap above the first row and below each row: two rows of 20 with
    // spacing 2 make 46. Without rows the lone gap is not counted.
    float contentHeight = rows.empty() ? 0 : cursor - contentTop;
    // A set height only enlarges the table's box; the rows keep their own heights.
    if (style.height.unit == Length::Px)
        contentHeight = std::max(contentHeight, style.height.value);
    table->height = contentHeight + edges.innerVertical();
    emitBoxDecoration(table, tableSlot);
    return {table->height, baseline};
}

} // namespace hl

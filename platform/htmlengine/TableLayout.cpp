// Tables: rows (directly or in row groups) of cells with colspan; column widths from the cells'
// narrowest and widest content, spread over the table's width; cells of a row share its height.
#include "platform/htmlengine/LayoutEngine.h"

#include <algorithm>
#include <cwchar>

namespace hl {

namespace {

struct Cell {
    Node* node;
    int column;
    int span;
};

struct Row {
    Node* node;
    std::vector<Cell> cells;
};

std::vector<Row> collectRows(Node* table, int& columns)
{
    std::vector<Row> rows;
    columns = 0;
    auto addRow = [&](Node* tr) {
        Row row{tr, {}};
        int column = 0;
        for (Node* c : tr->children) {
            if (!c->isElement() || c->style.display == Display::None)
                continue;
            int span = 1;
            if (const std::wstring* s = c->attr("colspan"))
                span = std::max(1, std::min(1000, static_cast<int>(std::wcstol(s->c_str(), nullptr, 10))));
            row.cells.push_back({c, column, span});
            column += span;
        }
        columns = std::max(columns, column);
        rows.push_back(row);
    };
    for (Node* c : table->children) {
        if (!c->isElement())
            continue;
        if (c->style.display == Display::TableRow) {
            addRow(c);
        } else if (c->style.display == Display::TableRowGroup) {
            for (Node* r : c->children)
                if (r->isElement() && r->style.display == Display::TableRow)
                    addRow(r);
        }
    }
    return rows;
}

} // namespace

float LayoutEngine::layoutTable(Node* table, float x, float y, float cw, float forcedBorderWidth)
{
    const ComputedStyle& s = table->style;
    BoxEdges e = edgesOf(s, cw);
    int columns = 0;
    std::vector<Row> rows = collectRows(table, columns);
    const float spacing = s.borderCollapse ? 0 : s.borderSpacing;

    // Narrowest and widest width of each column, from the cells that span one column first.
    std::vector<float> colMin(columns, 0), colMax(columns, 0);
    std::vector<std::vector<Intrinsic>> cellWidths(rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
        for (const Cell& c : rows[r].cells) {
            Intrinsic in = intrinsic(c.node);
            const Length& w = c.node->style.width;
            if (w.unit == Length::Percent && cw > 0)
                in.min = in.max = std::max(in.min, w.value * cw / 100);
            cellWidths[r].push_back(in);
            if (c.span == 1) {
                colMin[c.column] = std::max(colMin[c.column], in.min);
                colMax[c.column] = std::max(colMax[c.column], in.max);
            }
        }
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t k = 0; k < rows[r].cells.size(); ++k) {
            const Cell& c = rows[r].cells[k];
            if (c.span == 1)
                continue;
            float haveMin = 0, haveMax = 0;
            for (int i = c.column; i < c.column + c.span; ++i) {
                haveMin += colMin[i];
                haveMax += colMax[i];
            }
            float inner = spacing * (c.span - 1);
            float addMin = std::max(0.0f, cellWidths[r][k].min - inner - haveMin) / c.span;
            float addMax = std::max(0.0f, cellWidths[r][k].max - inner - haveMax) / c.span;
            for (int i = c.column; i < c.column + c.span; ++i) {
                colMin[i] += addMin;
                colMax[i] += addMax;
                colMax[i] = std::max(colMax[i], colMin[i]);
            }
        }
    float sumMin = 0, sumMax = 0;
    for (int i = 0; i < columns; ++i) {
        sumMin += colMin[i];
        sumMax += colMax[i];
    }
    const float extras = e.innerHorizontal() + spacing * (columns + 1);

    // The table's border box width.
    float tableW;
    bool fixedWidth = forcedBorderWidth >= 0 || !s.width.isAuto();
    if (forcedBorderWidth >= 0)
        tableW = forcedBorderWidth;
    else if (!s.width.isAuto())
        tableW = s.width.resolve(cw) + e.innerHorizontal();
    else
        tableW = std::min(std::max(0.0f, cw - e.margin[Left] - e.margin[Right]), sumMax + extras);
    tableW = std::max(tableW, sumMin + extras);

    float avail = tableW - extras;
    std::vector<float> widths(columns, 0);
    for (int i = 0; i < columns; ++i) {
        if (avail >= sumMax)
            widths[i] =
                sumMax > 0 ? colMax[i] + (fixedWidth ? (avail - sumMax) * colMax[i] / sumMax : 0) : avail / columns;
        else if (sumMax > sumMin)
            widths[i] = colMin[i] + (colMax[i] - colMin[i]) * (avail - sumMin) / (sumMax - sumMin);
        else
            widths[i] = colMin[i];
    }

    if (s.margin[Left].isAuto() && s.margin[Right].isAuto())
        e.margin[Left] = std::max(0.0f, (cw - tableW) / 2);
    table->x = x + e.margin[Left];
    table->y = y;
    table->w = tableW;
    size_t tableSlot = reserveSlot();
    float contentX = table->x + e.border[Left] + e.padding[Left];
    float cursor = table->y + e.border[Top] + e.padding[Top] + spacing;
    float baseline = -1;

    for (size_t r = 0; r < rows.size(); ++r) {
        Row& row = rows[r];
        size_t rowSlot = reserveSlot();
        float rowH = row.node->style.height.unit == Length::Px ? row.node->style.height.value : 0;
        std::vector<size_t> cellSlots, cellEnds;
        for (const Cell& c : row.cells) {
            float cellX = contentX + spacing;
            for (int i = 0; i < c.column; ++i)
                cellX += widths[i] + spacing;
            float cellW = spacing * (c.span - 1);
            for (int i = c.column; i < c.column + c.span && i < columns; ++i)
                cellW += widths[i];
            cellSlots.push_back(out_.items.size());
            firstBaseline = -1;
            float h = layoutBlock(c.node, cellX, cursor, cellW, cellW);
            if (baseline < 0)
                baseline = firstBaseline;
            cellEnds.push_back(out_.items.size());
            rowH = std::max(rowH, h);
        }
        // Every cell takes the row's height; its content moves down for middle and bottom.
        for (size_t k = 0; k < row.cells.size(); ++k) {
            Node* cell = row.cells[k].node;
            float extra = rowH - cell->h;
            VerticalAlign va = cell->style.verticalAlign;
            float dy = va == VerticalAlign::Middle ? extra / 2 : va == VerticalAlign::Bottom ? extra : 0;
            if (dy > 0) {
                float oldX = cell->x, oldY = cell->y;
                out_.translate(cellSlots[k] + 2, cellEnds[k], 0, dy);
                translateSubtree(cell, 0, dy);
                cell->x = oldX;
                cell->y = oldY;
            }
            cell->h = rowH;
            out_.items[cellSlots[k]].rect.h = rowH;
            out_.items[cellSlots[k] + 1].rect.h = rowH;
        }
        row.node->x = contentX;
        row.node->y = cursor;
        row.node->w = tableW - e.innerHorizontal();
        row.node->h = rowH;
        PaintItem& rowFill = out_.items[rowSlot];
        rowFill.rect = {contentX + spacing, cursor, tableW - extras + spacing * (columns - 1), rowH};
        rowFill.color = row.node->style.hidden ? 0 : row.node->style.background;
        cursor += rowH + spacing;
    }
    float contentH = cursor - (table->y + e.border[Top] + e.padding[Top]);
    if (rows.empty())
        contentH = 0;
    if (s.height.unit == Length::Px)
        contentH = std::max(contentH, s.height.value);
    table->h = contentH + e.innerVertical();
    firstBaseline = baseline;
    emitBoxDecoration(table, tableSlot);
    return table->h;
}

} // namespace hl

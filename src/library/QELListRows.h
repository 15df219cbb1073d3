#pragma once

#include "library/QELFileManager.h"

#include <QStringList>

#include <vector>

namespace zk {

// A list control kept in memory: the rows as the main window's list would show them (name,
// date, size). Used where there is no window, by tools and tests.
class CQELListRows : public IQELListControl {
public:
    void SetRedraw(bool redraw) override { m_redrawOffCount += redraw ? 0 : 1; }
    void DeleteAllItems() override { m_rows.clear(); }
    int InsertItem(int row, const QString& text) override {
        m_rows.insert(m_rows.begin() + row, QStringList{text, {}, {}});
        return row;
    }
    void SetItemText(int row, int column, const QString& text) override {
        m_rows[static_cast<size_t>(row)][column] = text;
    }

    const std::vector<QStringList>& rows() const { return m_rows; }
    QStringList Names() const {
        QStringList names;
        for (const QStringList& r : m_rows) {
            names << r[0];
        }
        return names;
    }
    int redrawOffCount() const { return m_redrawOffCount; }

private:
    std::vector<QStringList> m_rows;
    int m_redrawOffCount = 0;
};

}  // namespace zk

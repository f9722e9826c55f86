#pragma once

#include "search/backgroundsearch.h"
#include "search/searchquery.h"

#include <QElapsedTimer>
#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace Corvella {

class Session;

// The search row above the record tree: the query (Edit_Find), where to look
// (ComboBox_FindScope: every field, the identifier, a tag, a subfield), whether the query is a
// regular expression (CB_FindRegex), the count of records found (Label_FindCount; with the
// records a regular expression could not tell about, when there are any) and, under
// them, why a query cannot run (Label_FindError). A query runs over the open file on a thread
// of its own shortly after the user stops typing; a new query, a new open or Esc in the field
// drops it.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    // Texts the window can translate, by the part's name and property.
    static constexpr char FoundTextProperty[] = "FoundText";
    static constexpr char UncheckedTextProperty[] = "UncheckedText";

    explicit FindBar(QWidget *parent = nullptr);
    // The session whose open file is searched; none: nothing is.
    void setSession(Session *session) { m_session = session; }

    QLineEdit *field() const { return m_field; }
    QComboBox *scopeBox() const { return m_scope; }
    QCheckBox *regexBox() const { return m_regex; }
    QLabel *countLabel() const { return m_count; }
    QLabel *errorLabel() const { return m_error; }

    // Whether records are being searched or were found for the query in the field: the tree
    // shows the records found.
    bool isFiltering() const { return m_active; }
    // The query that found records(); invalid while none runs.
    const SearchQuery &query() const { return m_query; }
    const std::vector<qsizetype> &records() const { return m_search.records(); }
    bool isSearching() const { return m_search.isRunning(); }

    // The row's own texts in the interface language of its window (the placeholder of the scope,
    // the reason a query cannot run).
    void showTexts();

    // Runs the query in the field now, without waiting for the user to stop typing.
    void runNow();
    // Empties the field and drops the search; the tree shows every record again.
    void clear();
    // Ends the search under way; the records found so far stay shown.
    void stopSearch();

signals:
    // More records were found (told at most once a second while the search runs, and once at
    // its end).
    void resultsChanged();
    // No query filters the tree any more.
    void cleared();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void queryEdited();
    QString shownError(const SearchQuery &query) const;
    void showCount();
    void drop();

    Session *m_session = nullptr;
    BackgroundSearch m_search;
    SearchQuery m_query;
    bool m_active = false;
    QLineEdit *m_field = nullptr;
    QComboBox *m_scope = nullptr;
    QCheckBox *m_regex = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_error = nullptr;
    // The pause after typing before a query runs, and the pace results are shown at.
    QTimer *m_typing = nullptr;
    QTimer *m_showing = nullptr;
    QElapsedTimer m_sinceShown;
};

} // namespace Corvella

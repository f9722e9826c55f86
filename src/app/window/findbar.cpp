#include "findbar.h"

#include "app/session/session.h"
#include "errorreport.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QTimer>
#include <QVBoxLayout>

namespace Corvella {

namespace {

constexpr int TypingPauseMs = 250;
// While a search runs, the count moves often; the tree, which a big file lays out anew for each
// filter, is filtered again at most once a second.
constexpr int ShowCountEveryMs = 200;
constexpr int ShowResultsEveryMs = 1000;

} // namespace

FindBar::FindBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel_Find"));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("Edit_Find"));
    m_field->setPlaceholderText(QStringLiteral("Найти (Ctrl+F)"));
    m_field->setClearButtonEnabled(true);
    m_field->setToolTip(QStringLiteral("Текст, который ищется в записях файла; Esc - очистить, F3 / Shift+F3 - следующая / предыдущая найденная"));
    m_field->installEventFilter(this);

    m_scope = new QComboBox(this);
    m_scope->setObjectName(QStringLiteral("ComboBox_FindScope"));
    m_scope->setEditable(true);
    m_scope->setInsertPolicy(QComboBox::NoInsert);
    // An empty scope is every field: the placeholder says so and the clear button takes the
    // field back to it, so the list holds only scopes to choose.
    m_scope->addItems({QStringLiteral("001"), QStringLiteral("200$a"), QStringLiteral("7XX$a"), QStringLiteral("010$a"),
                       QStringLiteral("606$a"), QStringLiteral("210$d")});
    m_scope->setCurrentIndex(-1);
    m_scope->lineEdit()->setClearButtonEnabled(true);
    // The list drops down as a window of its own, which takes no font from the row.
    m_scope->view()->setFont(font());
    m_scope->setToolTip(QStringLiteral("Где искать: пусто - во всех полях; 001 - идентификатор; 200 - поле; 200$a - подполе; 7XX$a - поля 700-799"));
    m_scope->setMinimumContentsLength(8);
    m_scope->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    m_regex = new QCheckBox(QStringLiteral(".*"), this);
    m_regex->setObjectName(QStringLiteral("CB_FindRegex"));
    m_regex->setToolTip(QStringLiteral("Регулярное выражение"));

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("Label_FindCount"));
    m_count->setProperty(FoundTextProperty, QStringLiteral("найдено: %1"));
    // Short beside the field; the tip says what it means.
    m_count->setProperty(UncheckedTextProperty, QStringLiteral("(не проверено: %1)"));
    m_count->setToolTip(QStringLiteral("Найденные записи; «не проверено» - записи, на которых регулярное выражение "
                                       "сдалось: для них оно слишком сложное; среди них могут быть подходящие"));

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("Label_FindError"));
    m_error->setWordWrap(true);
    QPalette red = m_error->palette();
    red.setColor(QPalette::WindowText, QColor(192, 0, 0));
    m_error->setPalette(red);
    m_error->hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto *row = new QHBoxLayout;
    row->setSpacing(3);
    row->addWidget(m_field, 1);
    row->addWidget(m_scope);
    row->addWidget(m_regex);
    row->addWidget(m_count);
    column->addLayout(row);
    column->addWidget(m_error);

    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(TypingPauseMs);
    connect(m_typing, &QTimer::timeout, this, &FindBar::runNow);
    m_showing = new QTimer(this);
    m_showing->setSingleShot(true);
    m_showing->setInterval(ShowCountEveryMs);
    connect(m_showing, &QTimer::timeout, this, [this] {
        showCount();
        if (m_sinceShown.elapsed() >= ShowResultsEveryMs) {
            m_sinceShown.restart();
            emit resultsChanged();
        }
    });

    connect(m_field, &QLineEdit::textChanged, this, &FindBar::queryEdited);
    connect(m_scope, &QComboBox::editTextChanged, this, &FindBar::queryEdited);
    connect(m_regex, &QCheckBox::toggled, this, &FindBar::queryEdited);
    connect(&m_search, &BackgroundSearch::recordsFound, this, [this] {
        if (!m_showing->isActive())
            m_showing->start();
    });
    connect(&m_search, &BackgroundSearch::finished, this, [this] {
        m_showing->stop();
        showCount();
        emit resultsChanged();
    });    showTexts();
}

void FindBar::showTexts()
{
    m_scope->lineEdit()->setPlaceholderText(ShownText(this, UserTexts::FindScopeAllFields.with()));
    if (!m_error->isHidden())
        runNow();
}

QString FindBar::shownError(const SearchQuery &query) const
{
    // The query's own text is the Russian one; its values are read back out of it.
    const auto shown = [&](const UserTextPattern &pattern) {
        const std::optional<QStringList> values = UserText::valuesIn(QString::fromUtf16(pattern.pattern), query.errorText());
        return values ? ShownText(this, pattern.with(*values)) : query.errorText();
    };
    switch (query.problem()) {
    case QueryProblem::Empty:
        return shown(UserTexts::FindEmpty);
    case QueryProblem::TooLong:
        return shown(UserTexts::FindTooLong);
    case QueryProblem::ControlCharacter:
        return shown(UserTexts::FindControlCharacter);
    case QueryProblem::BadScope:
        return shown(UserTexts::FindBadScope);
    case QueryProblem::BadRegularExpression:
        return shown(UserTexts::FindBadRegularExpression);
    case QueryProblem::None:
        break;
    }
    return query.errorText();
}

void FindBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_scope->view()->setFont(font());
    QWidget::changeEvent(event);
}

void FindBar::queryEdited()
{
    m_typing->start();
}

void FindBar::runNow()
{
    m_typing->stop();
    const QString text = m_field->text();
    if (text.isEmpty() || !m_session) {
        m_error->hide();
        drop();
        return;
    }
    const SearchQuery query = SearchQuery::parse(text, m_scope->currentText().trimmed(), m_regex->isChecked());
    if (!query.isValid()) {
        // A query that cannot run says why under the field and leaves the tree whole.
        m_error->setText(shownError(query));
        m_error->show();
        drop();
        return;
    }
    m_error->hide();
    m_query = query;
    m_active = true;
    m_showing->stop();
    m_search.start(m_query, m_session->fileText(), m_session->recordSpans(), m_session->decoder().readOptions());
    showCount();
    m_sinceShown.start();
    emit resultsChanged();
}

void FindBar::clear()
{
    m_typing->stop();
    m_error->hide();
    if (!m_field->text().isEmpty()) {
        const QSignalBlocker quiet(m_field);
        m_field->clear();
    }
    drop();
}

void FindBar::stopSearch()
{
    if (!m_search.isRunning())
        return;
    m_search.interrupt();
    m_showing->stop();
    showCount();
    emit resultsChanged();
}

void FindBar::drop()
{
    m_showing->stop();
    m_search.stop();
    m_query = SearchQuery();
    m_count->clear();
    if (m_active) {
        m_active = false;
        emit cleared();
    }
}

void FindBar::showCount()
{
    if (!m_active) {
        m_count->clear();
        return;
    }
    QString text = m_count->property(FoundTextProperty).toString().arg(m_search.records().size());
    // Records the expression gave up on may match too: the count says it is not the whole answer.
    if (m_search.uncheckedCount() > 0)
        text += u' ' + m_count->property(UncheckedTextProperty).toString().arg(m_search.uncheckedCount());
    if (m_search.isRunning())
        text += QStringLiteral("…");
    m_count->setText(text);
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    // Esc in a field with a query clears it, before the window's Esc (which stops an open) can
    // take the key.
    if (watched == m_field && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !m_field->text().isEmpty()) {
            if (event->type() == QEvent::KeyPress)
                clear();
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Corvella

// The "ODBC Error" dialog; see OdbcErrorDialog.h.
#include "common/db/qt/OdbcErrorDialog.h"

#include "common/db/EDataSourceError.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace brenvik {

OdbcErrorDialog::OdbcErrorDialog(const EDataSourceError& error, QWidget* parent)
    : QDialog(parent)
    , m_diagnostics(error.diagnostics())
    , m_memMessage(new QPlainTextEdit(this))
    , m_btnBack(new QPushButton(QStringLiteral("< &Back"), this))
    , m_btnNext(new QPushButton(QStringLiteral("Next >"), this))
    , m_btnOK(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("ODBC Error"));
    setModal(true);
    m_memMessage->setObjectName(QStringLiteral("memMessage"));
    m_btnBack->setObjectName(QStringLiteral("btnBack"));
    m_btnNext->setObjectName(QStringLiteral("btnNext"));
    m_btnOK->setObjectName(QStringLiteral("btnOK"));

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);

    m_memMessage->setReadOnly(true);
    m_memMessage->setMinimumSize(360, 100);
    // Walking the diagnostics is what the buttons are for; OK takes Enter.
    m_btnBack->setAutoDefault(false);
    m_btnNext->setAutoDefault(false);
    m_btnOK->setDefault(true);

    auto* message = new QHBoxLayout;
    message->addWidget(icon);
    message->addWidget(m_memMessage, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnBack);
    buttons->addWidget(m_btnNext);
    buttons->addSpacing(12);
    buttons->addWidget(m_btnOK);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(message, 1);
    layout->addLayout(buttons);

    connect(m_btnBack, &QPushButton::clicked, this, [this] { showDiagnostic(m_current - 1); });
    connect(m_btnNext, &QPushButton::clicked, this, [this] { showDiagnostic(m_current + 1); });
    connect(m_btnOK, &QPushButton::clicked, this, &QDialog::accept);

    showDiagnostic(0);
}

void OdbcErrorDialog::showDiagnostic(int index)
{
    const int last = static_cast<int>(m_diagnostics.size()) - 1;
    m_current = std::clamp(index, 0, std::max(last, 0));
    m_memMessage->setPlainText(m_current <= last ? m_diagnostics[m_current] : QString());
    m_btnBack->setEnabled(m_current > 0);
    m_btnNext->setEnabled(m_current < last);
}

} // namespace brenvik

// The main window's side of the service visit: its entry, and the notes the other windows give
// it while a visit is open.

#include "shell/Form_main.h"

#include "visit/Form_Visit.h"

#include <QPushButton>
#include <QStatusBar>

namespace shell {

void Form_main::buildVisitEntry() {
    // In the status line beside the trace, apart from the window's main buttons.
    m_checkVisit = new QPushButton(QStringLiteral("Service Visit…"), m_statusLine);
    m_checkVisit->setObjectName(QStringLiteral("Check_visit"));
    m_checkVisit->setToolTip(
        QStringLiteral("As found, as left, what changed and the Z-Test, in one folder and one "
                       "report"));
    m_statusLine->addPermanentWidget(m_checkVisit);
    connect(m_checkVisit, &QPushButton::clicked, this, &Form_main::openVisit);
}

visit::Form_Visit* Form_main::visitWindow() {
    if (!m_visit) {
        m_visit = new visit::Form_Visit(m_services);
        if (m_zTest) {
            watchForVisit(m_zTest);
        }
        if (m_logger) {
            watchForVisit(m_logger);
        }
    }
    return m_visit;
}

void Form_main::openVisit() {
    visitWindow()->load(this);
}

void Form_main::offerUnfinishedVisit() {
    visitWindow()->offerUnfinished(this);
}

void Form_main::watchForVisit(validation::Form_ZCHK* window) {
    if (m_visit) {
        connect(window, &validation::Form_ZCHK::runEnded, m_visit, &visit::Form_Visit::noteZTest);
        connect(window, &validation::Form_ZCHK::certificateFinished, m_visit,
                &visit::Form_Visit::noteCertificate);
    }
}

void Form_main::watchForVisit(logger::Form_Datalog_Excel* window) {
    if (m_visit) {
        connect(window, &logger::Form_Datalog_Excel::saveFinished, m_visit,
                &visit::Form_Visit::noteWorkbookSaved);
    }
}

} // namespace shell

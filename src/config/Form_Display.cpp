/*
 * Builds the display-settings window, where four lists choose what each line of the meter's two
 * display screens shows and a fifth chooses whether the screens alternate. load() reads all five
 * settings in one conversation and selects each list by the position the meter reports. Each list
 * is enabled only after that reading has been handled. A choice in list i writes kParameters[i]
 * with the chosen index and keeps the list disabled until the meter answers. The list then shows
 * the choice or is marked as not written. kNames, kLabels and kParameters are all indexed by the
 * list number, so their orders must match.
 */
#include "config/Form_Display.h"

#include "app/AppInfo.h"
#include "app/Conversation.h"
#include "config/Editors.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/NumberFormat.h"
#include "ui/ChoiceList.h"
#include "ui/WindowLayout.h"
#include "ui/WindowPlaces.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>

#include <vector>

namespace config {

namespace {

constexpr std::array<const char*, 5> kNames{"Combo_dsp1l1", "Combo_dsp1l2", "Combo_dsp2l1",
                                            "Combo_dsp2l2", "Combo_dsp_alt"};
constexpr std::array<const char*, 4> kLabels{"Display 1 Line 1", "Display 1 Line 2",
                                             "Display 2 Line 1", "Display 2 Line 2"};
using meterlink::Parameter;
// The chosen list position is written as it is: choosing Temperature (position 3) in the third
// list writes 3 to dsp2l1.
constexpr std::array<Parameter, 5> kParameters{
    Parameter::dsp1l1, Parameter::dsp1l2, Parameter::dsp2l1, Parameter::dsp2l2, Parameter::AltDsp};

} // namespace

Form_Display::Form_Display(app::Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowStaysOnTopHint),
      m_services(services) {
    setObjectName(QStringLiteral("Form_Display"));
    // Closing deletes the window; closed() is emitted from closeEvent just before that.
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
}

void Form_Display::buildWindow() {
    ui::setUpFixedWhiteWindow(this, 4260, 2820);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::NoFrame);
    ui::placeTwips(frame, 120, 60, 4020, 2700);
    ui::placeTwips(ui::boldLabel(QStringLiteral("Flow Meter Display Screens"), frame), 0, 0, 4020,
                   300);
    const QStringList lineEntries = {QStringLiteral("Flow"), QStringLiteral("Total"),
                                     QStringLiteral("Elapsed Time"), QStringLiteral("Temperature"),
                                     QStringLiteral("Alarm")};
    for (int i = 0; i < 5; ++i) {
        auto* list = new ui::ChoiceList(frame);
        list->setObjectName(QLatin1String(kNames.at(static_cast<size_t>(i))));
        // Until the load has read the meter, a choice could be put back by the arriving load.
        list->setEnabled(false);
        // The four line lists stack 420 twips apart, each box 15 twips above its caption. For i=2
        // the caption sits at y=1260 and the list at 1245. The alternate list goes below them at
        // y=2250.
        if (i < 4) {
            list->addItems(lineEntries);
            ui::placeTwips(new QLabel(QLatin1String(kLabels.at(static_cast<size_t>(i))), frame), 0,
                           420 + i * 420, 1860, 330);
            ui::placeTwips(list, 1920, 405 + i * 420, 2100, 360);
        } else {
            list->addItems({QStringLiteral("Alternate = Off"), QStringLiteral("Alternate = On")});
            ui::placeTwips(list, 1920, 2250, 2100, 360);
        }
        // i is captured by value so each list reports its own number. activated fires only on a
        // user's choice, so the selections load() makes write nothing.
        connect(list, &QComboBox::activated, this, [this, i](int index) { chosen(i, index); });
        m_lists.at(static_cast<size_t>(i)) = list;
    }
}

void Form_Display::load() {
    ui::setUpWindow(this, QStringLiteral("Display Settings"));
    auto& link = m_services.link;
    m_services.conversations.run(
        this,
        [&link] {
            std::vector<meterlink::MeterValue> values;
            for (int i = 0; i < 5; ++i) {
                // The single character at position 6 is the list position.
                const QString reply =
                    link.replyTo(meterlink::readRequest(kParameters.at(static_cast<size_t>(i))));
                // An empty reply counts as no answer. Otherwise replyValue judges the whole reply,
                // and only a readable reply is narrowed to its one-character position.
                meterlink::MeterValue v = meterlink::replyValue(!reply.isEmpty(), reply);
                if (v.read()) {
                    v = meterlink::valueOfText(meterlink::valueAtSixth(reply, 1));
                }
                values.push_back(v);
            }
            return values;
        },
        [this](const std::vector<meterlink::MeterValue>& values) {
            // values has one entry per parameter in kParameters order, so entry i belongs to list
            // i.
            for (size_t i = 0; i < values.size(); ++i) {
                QComboBox* list = m_lists.at(i);
                const meterlink::MeterValue& v = values.at(i);
                if (!v.read()) {
                    // Not read: no entry rather than the first one, marked with the reason.
                    m_staleMarks.showChoice(list, std::nullopt, v.why());
                } else if (const auto position = static_cast<int>(v.value);
                           position >= 0 && position < list->count()) {
                    m_staleMarks.showChoice(list, position, {});
                } else {
                    // This path bypasses m_staleMarks, so no reason is attached to the blank list.
                    list->setCurrentIndex(-1); // a value with no entry leaves the list blank
                }
                // The list is enabled even when its setting was not read, so a choice can still be
                // written.
                list->setEnabled(true);
            }
            emit loaded();
        });
}

void Form_Display::chosen(int list, int index) {
    QComboBox* box = m_lists.at(static_cast<size_t>(list));
    // Disabled so a second choice cannot be sent before the first write is answered.
    box->setEnabled(false);
    auto& link = m_services.link;
    const int parameter = meterlink::number(kParameters.at(static_cast<size_t>(list)));
    m_services.conversations.run(
        this,
        [&link, parameter, index] {
            QString reply;
            // The reply text is dropped; only whether the meter answered decides what the list
            // shows.
            return link.SendSetting(meterlink::plainSetRequest(parameter, QString::number(index)),
                                    reply);
        },
        [this, box, parameter, index](bool answered) {
            if (answered) {
                m_staleMarks.showChoice(box, index, {});
            } else {
                // The meter did not take the choice: the list goes back to what it last read
                // and says so.
                m_staleMarks.showChoiceMarked(box, notWrittenWhy());
            }
            box->setEnabled(true);
            // written() is emitted whether or not the meter took the value.
            emit written(parameter);
        });
}

bool Form_Display::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // The title is rebuilt on every activation, not only when the window is first shown.
        setWindowTitle(ui::windowTitle(QStringLiteral("Display Settings")));
        setFocus();
    }
    return QWidget::event(event);
}

void Form_Display::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

} // namespace config

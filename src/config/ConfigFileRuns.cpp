/*
 * Runs the save and the open of a configuration file as a chain of prompts and reads that stops at
 * the first failure and tells the user why. saveConfiguration asks for a name before it reads the
 * meter, so a cancel costs no meter traffic. openConfiguration reads the file before the meter,
 * and for a restore it rejects a file that modelRefusal objects to. Each error message of a
 * restore ends with a note that nothing was written.
 */
#include "config/ConfigFileRuns.h"

#include "app/Prompt.h"
#include "config/ConfigTransfer.h"

namespace config {

bool saveConfiguration(meterlink::ParameterAccess& params, app::Prompt& prompt,
                       const QString& preset) {
    const std::optional<QString> name =
        prompt.saveFile(preset, QStringLiteral("Save Configuration"), {configFileFilter()});
    // A cancelled dialog returns false without any message.
    if (!name) {
        return false;
    }
    QString error;
    const std::optional<MeterConfig> config = readMeterConfig(params, error);
    if (!config) {
        prompt.message(error + QStringLiteral("\rNothing was saved."), app::PromptIcon::Error,
                       QStringLiteral("Error"));
        return false;
    }
    // The meter is read in full first, so a failed read returns before writeConfigFile is ever
    // called.
    if (!writeConfigFile(*name, *config)) {
        prompt.message(QStringLiteral("The configuration could not be saved to ") + *name,
                       app::PromptIcon::Error, QStringLiteral("Error"));
        return false;
    }
    prompt.message(QStringLiteral("The meter's configuration is saved in ") + *name);
    return true;
}

std::optional<OpenedConfig> openConfiguration(meterlink::ParameterAccess& params,
                                              app::Prompt& prompt, const QString& preset,
                                              bool restore) {
    const std::optional<QString> name = prompt.openFile(
        preset, restore ? QStringLiteral("Restore from File") : QStringLiteral("Compare with File"),
        {configFileFilter()});
    if (!name) {
        return std::nullopt;
    }
    QString error;
    const std::optional<MeterConfig> file = readConfigFile(*name, error);
    // For a comparison the note is empty, since nothing would be written in any case.
    const QString nothing =
        restore ? QStringLiteral("\rNothing was written to the meter.") : QString();
    if (!file) {
        prompt.message(*name + QStringLiteral(":\r") + error + nothing, app::PromptIcon::Error,
                       QStringLiteral("Error"));
        return std::nullopt;
    }
    const std::optional<MeterConfig> meter = readMeterConfig(params, error);
    if (!meter) {
        prompt.message(error + nothing, app::PromptIcon::Error, QStringLiteral("Error"));
        return std::nullopt;
    }
    // modelRefusal runs for a comparison too, but its text only stops a restore. A comparison with
    // another model's file still returns both sides.
    if (const QString refusal = modelRefusal(*file, *meter); restore && !refusal.isEmpty()) {
        prompt.message(refusal + nothing, app::PromptIcon::Error, QStringLiteral("Error"));
        return std::nullopt;
    }
    return OpenedConfig{*name, *file, *meter};
}

} // namespace config

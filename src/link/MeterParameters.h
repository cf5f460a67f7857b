#pragma once

namespace meterlink {

// The meter's parameters that the program and the software meter address by name. The numbers
// are the ones on the wire and never change. A parameter reached only through a table of its own
// (the field editors, the configuration file's settings, the parameter catalogue) keeps its
// number in that table.
enum class Parameter : int {
    Flow = 0,
    Temperature = 12,
    AccessLevel = 17, // the access the meter granted: 0 none, 1 level 1, 2 level 2
    Total = 20,
    ElapsedTime = 21,
    FlowUnit = 22,
    FirmwareVersion = 23,
    AccessPassword = 24, // written to log in; never read back
    GasSelect = 28,
    AnalogOutputData = 31, // what the 4-20 mA output carries
    SerialNumber = 34,
    PressureUnit = 36,
    TemperatureUnit = 38,
    ModbusAddress = 39,
    MeterPassword = 42, // the meter's own level-2 password
    SimulatedFlow = 45,
    SimulatedTemperature = 46,
    dsp1l1 = 52, // the display's lines, then whether its two screens alternate
    dsp1l2 = 53,
    dsp2l1 = 54,
    dsp2l2 = 55,
    AltDsp = 56,
    Command = 57, // takes a MeterCommand
    SimulationStatus = 100,
    Status = 106, // the status word; the value 32 is a sensor failure
    GasLock = 109,
    BusBaud = 121,
    BusParity = 122,
    SimulationHidden = 124,
    BusType = 125,
    DigitalOutput = 243,
    OptionFlags = 247,
    NamurCurrent = 249,
    zroPdiff = 266, // a Z-Test's value
    ZroTimer = 268, // counts down while a Z-Test runs
    ModbusBacnetOption = 278,
    HartOption = 279,
    BacnetAddress = 280,
    BacnetMaxMaster = 281,
    BacnetName = 282,
    BacnetId = 283,
    HartAddress = 419,

    // The program's own exchanges outside the configuration windows.
    SimulationReserved = 58,  // read with the simulated values; its value is not shown
    ModelName = 59,           // "KR420": what the port search asks for
    ZTestFlowBehaviour = 248, // the flow output during a Z-Test: 0 to zero, 1 held
    LastZTestStamp = 251,     // the last run's date and time as the meter keeps them, to 256
    ZTestYear = 257,          // a run's date and time, written at its end: the year with two
    ZTestMonth = 258,         // digits, then month, day, hour, minute and second, each on its
    ZTestDay = 259,           // own parameter
    ZTestHour = 260,
    ZTestMinute = 261,
    ZTestSecond = 262,
    zroMaxDiff = 270, // the largest absolute Z-Test value that passes

    // The configuration window's settings and live values.
    MassFlow = 7,
    AlarmCodes = 13,
    Csv = 15,
    Value20mA = 25,
    Value4mA = 26,
    Cutoff = 29,
    MaxFrequency = 30,
    PipeId = 32,
    ReferencePressure = 35,
    ReferenceTemperature = 37,
    Density = 43,
    MaxFlow = 44,
    Ghv = 67,
    HighFlowLimit = 102,
    LowFlowLimit = 103,
    HighTempLimit = 104,
    LowTempLimit = 105,
    PulsesPerUnit = 114,
    UnitsPerPulse = 115,
    MixComponentLimit = 222, // the most components the meter takes in a mix
    KFactor = 231,
    Filter = 300,
    MainBoardSerial = 391,
    BridgeSerial = 392,
    SensorSerial = 393,
};

// The codes written to Parameter::Command.
enum class MeterCommand : int {
    ResetTotal = 2, // the total and the elapsed time
    StartSimulation = 3,
    HaltSimulation = 4,
    SetDatabaseCrc = 159, // recalculate the critical data's CRC
    StartZTest = 173,
    StopZTest = 174,
};

[[nodiscard]] constexpr int number(Parameter parameter) {
    return static_cast<int>(parameter);
}

[[nodiscard]] constexpr int code(MeterCommand command) {
    return static_cast<int>(command);
}

} // namespace meterlink

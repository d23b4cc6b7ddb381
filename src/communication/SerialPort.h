// The serial line under every link: a terminal device opened by path, set to 9600 baud 8N1 raw, read
// and written by two threads at once through one descriptor. Every wait also watches a stop
// descriptor, so a thread blocked on the line can always be ended. The modem link uses the same
// port for its data line.

#pragma once

#include <QString>

// A signal that ends every wait on it until it is reset (the stop of a connection's threads).
class CStopEvent {
public:
    CStopEvent();
    ~CStopEvent();
    CStopEvent(const CStopEvent&) = delete;
    CStopEvent& operator=(const CStopEvent&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    void Set();
    void Reset();
    bool IsSet() const;
    // Readable while the event is set.
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

class CSerialPort {
public:
    // What the line takes at once in each direction; reads never ask for more than the receive size.
    static constexpr int RECEIVE_BUFFER_SIZE = 3000;
    static constexpr int TRANSMIT_BUFFER_SIZE = 2000;
    // A read returns once the line has been quiet this long.
    static constexpr int READ_INTERVAL_MS = 250;

    enum class Result {
        Ok,      // bytes moved
        Timeout, // the line stayed quiet for the read interval
        Stopped, // the stop descriptor became readable
        Failed,  // the device failed or went away; Error() tells why
    };

    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens the device for this program alone: an exclusive lock on the device, which ends with the
    // process, so a second opener (another program or another port object) is refused with EBUSY.
    // False with Error() set; nothing stays open then.
    bool Open(const QString& devicePath);
    // Takes over a descriptor already open on a terminal (a modem's data line); the port closes it.
    void Attach(int fd, const QString& devicePath);
    // 9600 baud, 8 data bits, no parity, 1 stop bit, raw, no flow control. False with Error() and
    // FailedStep() set.
    enum class ConfigureStep { None, GetState, BuildState, SetState };
    bool Configure();
    ConfigureStep FailedStep() const { return m_failedStep; }
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    QString DevicePath() const { return m_path; }
    // errno of the last failure of this port.
    int Error() const { return m_error; }

    // Waits for received bytes, the stop descriptor (-1: none) or the read interval passing with
    // nothing. Reads what has arrived, at most size bytes, into got.
    Result Read(char* buffer, int size, int& got, int stopFd, int intervalMs = READ_INTERVAL_MS);
    // Writes every byte unless the stop descriptor becomes readable or the device fails.
    Result Write(const char* data, int size, int stopFd);

    // Drops what was received and not read, or what was written and not yet sent.
    void PurgeReceive();
    void PurgeTransmit();

private:
    bool Fail(int error);

    int m_fd = -1;
    int m_error = 0;
    ConfigureStep m_failedStep = ConfigureStep::None;
    QString m_path;
};

// The line of the system text of an error, as the operator is shown it. The four errors the program
// expects keep their texts; errno values map onto them; anything else gives an empty line.
enum : int {
    PORT_ERROR_SUCCESS = 0,
    PORT_ERROR_FILE_NOT_FOUND = 2,
    PORT_ERROR_ACCESS_DENIED = 5,
    PORT_ERROR_GEN_FAILURE = 31,
};
int PortErrorCode(int errnoValue);
QString PortErrorText(int errnoValue);

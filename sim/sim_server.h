#pragma once

#include <QObject>
#include <QString>
#include <QTcpServer>

#include "sim/connection_acceptor.h"
#include "sim/device_state.h"
#include "sim/exchange_log.h"
#include "sim/idle_parking.h"
#include "sim/service_context.h"
#include "sim/sim_options.h"

namespace kyr::sim {

// The simulated device: listens for the console and gives every accepted
// socket its own connection object; all of them share one device state.
class SimServer : public QObject {
  public:
    SimServer(const SimOptions& options, DeviceState::Report report, QObject* parent = nullptr);

    // Opens the log, when one is asked for, and starts listening.
    bool start(QString* error);

    // "kyr-sim listening on HOST:PORT" with the port actually bound.
    QString listeningLine() const;

  private:
    // Accepted: told, then parked until it speaks.
    void takeConnection(qintptr descriptor);
    // It has bytes to read: from now on a connection object serves it.
    void serveConnection(int descriptor, const QString& peer);
    void closedUnheard(const QString& peer);

    SimOptions m_options;
    DeviceState m_state;
    FirmwareQuirks m_quirks;
    ExchangeLog m_log;
    AnswerBudget m_budget;
    ServiceContext m_context;
    QTcpServer m_server;
    ConnectionAcceptor m_acceptor;
    IdleParking m_parking;
    // The parent of every connection; a member after the budget, so the
    // connections (which give their bytes back to it) go before it does.
    QObject m_connections;
};

}  // namespace kyr::sim

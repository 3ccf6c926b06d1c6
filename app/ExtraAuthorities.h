#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

// True when a server's chain (its own certificate first, then those it sent along) leads to
// an authority of the PEM file named by TRANZIO_CA_FILE, and its certificate is for host (a
// name in ASCII form, or an IP address). The HTTP client trusts these authorities beside the
// system's, so the browser asks here about servers the system does not know.
bool IsTrustedByExtraAuthorities(const QList<QSslCertificate>& chain, const QString& host);

/*
 * Builds a throwaway certificate authority and a server certificate by writing an extension file
 * and then running openssl three times in the given folder. The authority signs itself, the server
 * gets a key and a signing request, and the authority then signs that request with the extensions.
 * Each step needs the files made by the one before it. The paths come back absolute, or all empty
 * when any step fails.
 */
#include "support/TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <iostream>

namespace {

// Waits up to 60 seconds. A timeout, a crash and a nonzero exit all count as failure, and
// openssl's merged output is printed so the failing test shows its message.
bool RunOpenssl(const QString& folder, const QStringList& arguments) {
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start("openssl", arguments);
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        std::cerr << "openssl " << arguments.join(' ').toStdString() << " failed: "
                  << openssl.readAll().toStdString() << std::endl;
        return false;
    }
    return true;
}

}  // namespace

TestCertificates MakeTestCertificates(const std::string& folderPath) {
    const QString folder = QString::fromStdString(folderPath);
    // mkpath also succeeds when the folder already exists.
    QDir().mkpath(folder);
    QFile extensions(folder + "/server.ext");
    if (!extensions.open(QIODevice::WriteOnly) ||
        extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                         "basicConstraints=critical,CA:FALSE\n"
                         "keyUsage=critical,digitalSignature\n"
                         "extendedKeyUsage=serverAuth\n") < 0) {
        // Default-constructed paths are empty strings, the same result an openssl failure gives.
        return {};
    }
    extensions.close();
    // Elliptic-curve keys: made in milliseconds, where RSA keys take a noticeable while.
    const QStringList curve = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                               "-nodes"};
    // The && chain stops at the first failing command, so later steps never run without ca.key or
    // server.csr.
    const bool made =
        RunOpenssl(folder, QStringList{"req", "-x509"} + curve +
                               QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "3",
                                           "-subj", "/CN=Tranzio Test Authority", "-addext",
                                           "basicConstraints=critical,CA:TRUE", "-addext",
                                           "keyUsage=critical,keyCertSign,cRLSign"}) &&
        RunOpenssl(folder, QStringList{"req"} + curve +
                               QStringList{"-keyout", "server.key", "-out", "server.csr",
                                           "-subj", "/CN=127.0.0.1"}) &&
        RunOpenssl(folder, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey",
                            "ca.key", "-CAcreateserial", "-days", "3", "-extfile", "server.ext",
                            "-out", "server.pem"});
    if (!made) {
        return {};
    }
    // The folder may be relative; the returned paths are made absolute from it.
    const std::string prefix = QDir(folder).absolutePath().toStdString() + "/";
    return {prefix + "ca.pem", prefix + "server.pem", prefix + "server.key"};
}

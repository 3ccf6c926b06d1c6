// Which server chains the browser accepts through TRANZIO_CA_FILE: those that lead to an
// authority of the file, for the host asked about, and none when the file is absent or
// unreadable.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>

#include "app/ExtraAuthorities.h"
#include "support/TestCertificates.h"

namespace {

// Returns the first certificate read from the file. A missing, empty or unparsable file gives an
// empty list and so a null certificate, which every test checks with isNull before relying on it.
QSslCertificate ReadCertificate(const QString& path) {
    const QList<QSslCertificate> read = QSslCertificate::fromPath(path);
    return read.isEmpty() ? QSslCertificate() : read.first();
}

// Overload so that the std::string paths held in TestCertificates can be passed in directly.
QSslCertificate ReadCertificate(const std::string& path) {
    return ReadCertificate(QString::fromStdString(path));
}

// Succeeds only when the file opens for writing and every byte is written. A short write counts as
// a failure, so made_ in SetUpTestSuite reports it.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unreadable file yields empty bytes rather than an error. A concatenation of two reads
// therefore still succeeds and holds only what could be read.
QByteArray ReadFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "name.pem" and "name.key" in folder: signed by the issuer's files, or by itself.
bool MakeCertificate(const QString& folder, const QString& name, const QString& issuer,
                     const QStringList& extensions) {
    // The options are split on single spaces, so each word in this literal must be free of spaces.
    // The request asks for a new P-256 EC key with no passphrase (-nodes), valid for three days,
    // written as an x509 certificate.
    QStringList arguments =
        QString("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3")
            .split(' ');
    // The key and the certificate are written side by side under the same name, so that a later
    // call can name this certificate as its issuer.
    arguments << "-subj"
              << "/CN=" + name << "-keyout" << folder + "/" + name + ".key"
              << "-out" << folder + "/" + name + ".pem";
    // With an issuer, -CA and -CAkey make the issuer's certificate and key sign this certificate
    // in place of the new key. The issuer must therefore already have been made in the same
    // folder.
    if (!issuer.isEmpty()) {
        arguments << "-CA" << folder + "/" + issuer + ".pem"
                  << "-CAkey" << folder + "/" + issuer + ".key";
    }
    // Each extension gets its own -addext pair.
    for (const QString& extension : extensions) {
        arguments << "-addext" << extension;
    }
    QProcess openssl;
    // Runs the openssl program found on the search path.
    openssl.start("openssl", arguments);
    // Counts as made only when the process finished within sixty seconds, did not crash and exited
    // with 0. If openssl cannot be started, waitForFinished returns false, so that case fails too.
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit &&
           openssl.exitCode() == 0;
}

// A root, an intermediate authority it signed, and a server certificate for 127.0.0.1 that
// the intermediate signed.
bool MakeChain(const QString& folder) {
    const QStringList authority = {"basicConstraints=critical,CA:TRUE",
                                   "keyUsage=critical,keyCertSign,cRLSign"};
    return MakeCertificate(folder, "root", "", authority) &&
           MakeCertificate(folder, "intermediate", "root", authority) &&
           MakeCertificate(folder, "server", "intermediate",
                           {"subjectAltName=IP:127.0.0.1", "basicConstraints=critical,CA:FALSE",
                            "extendedKeyUsage=serverAuth"});
}

// The certificates are made once for the whole suite, because each one costs an openssl run, and
// are shared through statics. Each test then only chooses which file TRANZIO_CA_FILE names.
class ExtraAuthoritiesTest : public ::testing::Test {
protected:
    // Two unrelated authorities, each with its server, and a chain through an intermediate.
    static void SetUpTestSuite() {
        // The temporary folder outlives every test and is removed, files included, in
        // TearDownTestSuite.
        folder_ = std::make_unique<QTemporaryDir>();
        const QString path = folder_->path();
        own_ = MakeTestCertificates(path.toStdString() + "/own");
        other_ = MakeTestCertificates(path.toStdString() + "/other");
        // both.pem puts the other authority first, so the own authority must be found even when it
        // is not first in the file. garbled.pem wraps text that is not base64 in PEM markers. Any
        // failure leaves made_ false.
        made_ = !own_.caFile.empty() && !other_.caFile.empty() &&
                WriteFile(path + "/both.pem", ReadFile(other_.caFile) + ReadFile(own_.caFile)) &&
                WriteFile(path + "/garbled.pem",
                          "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n") &&
                MakeChain(path);
    }

    static void TearDownTestSuite() { folder_.reset(); }

    // A failed setup makes each test fail with this message instead of running against missing
    // files.
    void SetUp() override { ASSERT_TRUE(made_) << "the test certificates were not made"; }
    // Unsetting after each test keeps one test's file from leaking into the next, including into
    // the cases that expect the variable to be unset.
    void TearDown() override { qunsetenv("TRANZIO_CA_FILE"); }

    // QFile::encodeName converts the path to the local 8-bit encoding that the process environment
    // holds.
    static void UseCaFile(const QString& file) {
        ASSERT_TRUE(qputenv("TRANZIO_CA_FILE", QFile::encodeName(file)));
    }
    static QString InFolder(const char* name) { return folder_->path() + "/" + name; }

    static std::unique_ptr<QTemporaryDir> folder_;
    static TestCertificates own_;
    static TestCertificates other_;
    static bool made_;
};

std::unique_ptr<QTemporaryDir> ExtraAuthoritiesTest::folder_;
TestCertificates ExtraAuthoritiesTest::own_;
TestCertificates ExtraAuthoritiesTest::other_;
// Starts false, so a suite whose setup never finished counts as unmade.
bool ExtraAuthoritiesTest::made_ = false;

TEST_F(ExtraAuthoritiesTest, TrustsTheFilesAuthoritiesForTheServersOwnHostsOnly) {
    const QString own = QString::fromStdString(own_.caFile);
    const QString other = QString::fromStdString(other_.caFile);
    // trusted is the expected result for own_'s server certificate checked against host with the
    // given file.
    struct Case {
        const char* name;
        std::optional<QString> caFile;  // none: the variable is unset
        const char* host;
        bool trusted;
    };
    const Case cases[] = {
        {"address in the certificate", own, "127.0.0.1", true},
        {"name in the certificate", own, "localhost", true},
        {"authority among others in the file", InFolder("both.pem"), "127.0.0.1", true},
        {"another name", own, "login.example.com", false},
        {"a name under the certificate's", own, "evil.localhost", false},
        {"another address", own, "127.0.0.2", false},
        {"no host", own, "", false},
        {"another authority", other, "127.0.0.1", false},
        {"variable unset", std::nullopt, "127.0.0.1", false},
        {"variable empty", QString(), "127.0.0.1", false},
        {"file garbled", InFolder("garbled.pem"), "127.0.0.1", false},
        {"file missing", InFolder("none.pem"), "127.0.0.1", false},
    };
    // The chain holds only the server's certificate, with no authority sent along, so only the
    // file can supply the issuer.
    const QList<QSslCertificate> chain = {ReadCertificate(own_.certFile)};
    ASSERT_FALSE(chain.first().isNull());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The variable is set or unset in each case, because TearDown runs only after the whole
        // loop.
        if (c.caFile) {
            UseCaFile(*c.caFile);
        } else {
            qunsetenv("TRANZIO_CA_FILE");
        }
        EXPECT_EQ(IsTrustedByExtraAuthorities(chain, c.host), c.trusted);
    }
}

TEST_F(ExtraAuthoritiesTest, JudgesTheServersOwnCertificateNotThoseSentAlong) {
    UseCaFile(QString::fromStdString(own_.caFile));
    const QSslCertificate ownServer = ReadCertificate(own_.certFile);
    const QSslCertificate ownAuthority = ReadCertificate(own_.caFile);
    const QSslCertificate otherServer = ReadCertificate(other_.certFile);
    ASSERT_FALSE(ownServer.isNull() || ownAuthority.isNull() || otherServer.isNull());

    // The first certificate is the server's own, and it leads to the file's authority, so the copy
    // of that authority sent along does no harm.
    EXPECT_TRUE(IsTrustedByExtraAuthorities({ownServer, ownAuthority}, "127.0.0.1"));
    // The other server fails even though the file's authority follows it. Only the first
    // certificate is judged as the server's.
    EXPECT_FALSE(IsTrustedByExtraAuthorities({otherServer, ownAuthority}, "127.0.0.1"));
    EXPECT_FALSE(IsTrustedByExtraAuthorities({otherServer, ownServer}, "127.0.0.1"));
    // The authority itself, presented as a server's certificate, is no server.
    EXPECT_FALSE(IsTrustedByExtraAuthorities({ownAuthority}, "Tranzio Test Authority"));
    // An empty chain, a null first certificate, and a null certificate after a good leaf all give
    // false.
    EXPECT_FALSE(IsTrustedByExtraAuthorities({}, "127.0.0.1"));
    EXPECT_FALSE(IsTrustedByExtraAuthorities({QSslCertificate()}, "127.0.0.1"));
    EXPECT_FALSE(IsTrustedByExtraAuthorities({ownServer, QSslCertificate()}, "127.0.0.1"));
}

TEST_F(ExtraAuthoritiesTest, FollowsIntermediatesTheServerSendsAlong) {
    const QSslCertificate server = ReadCertificate(InFolder("server.pem"));
    const QSslCertificate intermediate = ReadCertificate(InFolder("intermediate.pem"));
    ASSERT_FALSE(server.isNull() || intermediate.isNull());

    UseCaFile(InFolder("root.pem"));
    // The intermediate sent along bridges from the server to the root named in the file.
    EXPECT_TRUE(IsTrustedByExtraAuthorities({server, intermediate}, "127.0.0.1"));
    // Without the intermediate, the root alone cannot be reached from the server.
    EXPECT_FALSE(IsTrustedByExtraAuthorities({server}, "127.0.0.1"));
    // The HTTP client (libcurl) also trusts an intermediate named in the file on its own.
    UseCaFile(InFolder("intermediate.pem"));
    // No root is in the file here, so the intermediate alone serves as the anchor.
    EXPECT_TRUE(IsTrustedByExtraAuthorities({server}, "127.0.0.1"));
}

}  // namespace

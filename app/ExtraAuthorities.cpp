#include "app/ExtraAuthorities.h"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <QByteArray>
#include <QHostAddress>
#include <memory>

namespace {

using OwnedCertificate = std::unique_ptr<X509, decltype(&X509_free)>;

struct CertificateStackFree {
    void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};
using OwnedCertificateStack = std::unique_ptr<STACK_OF(X509), CertificateStackFree>;

OwnedCertificate ToOpenSsl(const QSslCertificate& certificate) {
    const QByteArray der = certificate.toDer();
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    return OwnedCertificate(der.isEmpty() ? nullptr : d2i_X509(nullptr, &bytes, der.size()),
                            &X509_free);
}

// Read at each call, like the HTTP client does. A file that is missing, does not parse or
// holds no certificate trusts nothing.
bool LoadExtraAuthorities(X509_STORE* store) {
    const QByteArray path = qgetenv("TRANZIO_CA_FILE");
    return !path.isEmpty() && X509_STORE_load_locations(store, path.constData(), nullptr) == 1;
}

bool IsFor(X509* certificate, const QString& host) {
    const QByteArray name = host.toUtf8();
    if (QHostAddress().setAddress(host)) {
        return X509_check_ip_asc(certificate, name.constData(), 0) == 1;
    }
    return X509_check_host(certificate, name.constData(), static_cast<size_t>(name.size()),
                           X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1;
}

bool Verifies(const QList<QSslCertificate>& chain, const QString& host) {
    if (chain.isEmpty() || host.isEmpty()) {
        return false;
    }
    const OwnedCertificate server = ToOpenSsl(chain.first());
    const OwnedCertificateStack sentAlong(sk_X509_new_null());
    if (!server || !sentAlong) {
        return false;
    }
    for (int i = 1; i < chain.size(); ++i) {
        OwnedCertificate certificate = ToOpenSsl(chain.at(i));
        if (!certificate || sk_X509_push(sentAlong.get(), certificate.get()) <= 0) {
            return false;
        }
        static_cast<void>(certificate.release());  // the stack owns it now
    }
    const std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(),
                                                                        &X509_STORE_free);
    const std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(
        X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    // As with libcurl, an authority of the file may end the chain without being a root.
    if (!store || !context || !LoadExtraAuthorities(store.get()) ||
        X509_STORE_CTX_init(context.get(), store.get(), server.get(), sentAlong.get()) != 1 ||
        X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER) != 1 ||
        X509_VERIFY_PARAM_set_flags(X509_STORE_CTX_get0_param(context.get()),
                                    X509_V_FLAG_PARTIAL_CHAIN) != 1) {
        return false;
    }
    return X509_verify_cert(context.get()) == 1 && IsFor(server.get(), host);
}

}  // namespace

bool IsTrustedByExtraAuthorities(const QList<QSslCertificate>& chain, const QString& host) {
    const bool trusted = Verifies(chain, host);
    // Left on this thread's queue, OpenSSL's errors would be taken for those of a later call.
    ERR_clear_error();
    return trusted;
}

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

enum class TSignatureCheck { scGood, scBadSignature, scBadKey, scUnreadable };

// Detached Ed25519 signatures over a whole update package. The public key is the 32 raw key
// bytes in base64; the signature file holds the 64 raw signature bytes, as written by
//   openssl pkeyutl -sign -rawin -inkey key.pem -in spw_setup.deb -out spw_setup.deb.sig
class TUpdateSignature {
public:
  TUpdateSignature() = delete;
  static constexpr qsizetype SignatureSize = 64;
  static constexpr qsizetype PublicKeySize = 32;

  static bool IsValidPublicKey(const QString &APublicKey);
  static TSignatureCheck Verify(QByteArrayView AData, QByteArrayView ASignature, const QString &APublicKey);
  static TSignatureCheck VerifyFile(const QString &AFilename, QByteArrayView ASignature, const QString &APublicKey);
};

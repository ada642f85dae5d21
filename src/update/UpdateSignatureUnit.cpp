/*
 * Checks a detached Ed25519 signature over a byte block or a whole file with OpenSSL. The base64
 * key is decoded and loaded into an OpenSSL key anew for every call. Verify checks key, signature
 * length and signature in that order, and VerifyFile maps the file into memory and hands it to
 * Verify.
 */
#include "UpdateSignatureUnit.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>
#include <optional>

namespace {

// Lets unique_ptr release the OpenSSL objects with their own free functions on every return path.
struct TPKeyFree {
  void operator()(EVP_PKEY *P) const { EVP_PKEY_free(P); }
};
struct TMDContextFree {
  void operator()(EVP_MD_CTX *P) const { EVP_MD_CTX_free(P); }
};
using TPKeyPtr = std::unique_ptr<EVP_PKEY, TPKeyFree>;
using TMDContextPtr = std::unique_ptr<EVP_MD_CTX, TMDContextFree>;

std::optional<QByteArray> DecodeKey(const QString &APublicKey) {
  const auto Decoded =
      QByteArray::fromBase64Encoding(APublicKey.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // A base64 error or any length other than 32 bytes, e.g. a key that decodes to 33 bytes, rejects
  // the key before OpenSSL sees it.
  if (!Decoded || Decoded.decoded.size() != TUpdateSignature::PublicKeySize)
    return std::nullopt;
  return Decoded.decoded;
}

TPKeyPtr LoadKey(const QString &APublicKey) {
  const auto Raw = DecodeKey(APublicKey);
  if (!Raw)
    return nullptr;
  return TPKeyPtr(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                              reinterpret_cast<const unsigned char *>(Raw->constData()),
                                              size_t(Raw->size())));
}

} // namespace

bool TUpdateSignature::IsValidPublicKey(const QString &APublicKey) { return LoadKey(APublicKey) != nullptr; }

TSignatureCheck TUpdateSignature::Verify(QByteArrayView AData, QByteArrayView ASignature, const QString &APublicKey) {
  const TPKeyPtr Key = LoadKey(APublicKey);
  // The key is checked first, so a bad key is reported as scBadKey even when the signature has the
  // wrong size too.
  if (!Key)
    return TSignatureCheck::scBadKey;
  if (ASignature.size() != SignatureSize)
    return TSignatureCheck::scBadSignature;
  const TMDContextPtr Context(EVP_MD_CTX_new());
  // Ed25519 hashes internally: no digest is named, and the message is verified in one piece.
  if (!Context || EVP_DigestVerifyInit(Context.get(), nullptr, nullptr, nullptr, Key.get()) != 1)
    return TSignatureCheck::scBadKey;
  const int Result = EVP_DigestVerify(Context.get(), reinterpret_cast<const unsigned char *>(ASignature.data()),
                                      size_t(ASignature.size()),
                                      reinterpret_cast<const unsigned char *>(AData.data()), size_t(AData.size()));
  // Only 1 means a match; 0 for a mismatch and negative values for errors both count as a bad
  // signature.
  return Result == 1 ? TSignatureCheck::scGood : TSignatureCheck::scBadSignature;
}

TSignatureCheck TUpdateSignature::VerifyFile(const QString &AFilename, QByteArrayView ASignature,
                                             const QString &APublicKey) {
  QFile File(AFilename);
  if (!File.open(QIODevice::ReadOnly))
    return TSignatureCheck::scUnreadable;
  // An empty file is verified as an empty message without mapping, so it is not reported as
  // unreadable.
  if (File.size() == 0)
    return Verify(QByteArrayView("", 0), ASignature, APublicKey);
  // Mapping avoids copying a large package into memory; the mapping is released after Verify
  // returns.
  const uchar *Data = File.map(0, File.size());
  if (!Data)
    return TSignatureCheck::scUnreadable;
  const TSignatureCheck Result =
      Verify(QByteArrayView(reinterpret_cast<const char *>(Data), File.size()), ASignature, APublicKey);
  File.unmap(const_cast<uchar *>(Data));
  return Result;
}

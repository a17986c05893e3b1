#pragma once

namespace tivolan::documents {

// The kinds of criteria list (the dashboard's seliste).
namespace kind {
inline constexpr int Classe = 5;
inline constexpr int Nation = 6;
inline constexpr int Tarif = 7;
inline constexpr int Commune = 8;
inline constexpr int Etude = 9;
inline constexpr int ActiviteA = 10;
inline constexpr int ActiviteB = 11;
inline constexpr int ClasseAdresses = 12;
inline constexpr int Appel = 13;
} // namespace kind

} // namespace tivolan::documents

// Field names written in code. A literal such as "jv_min_opr" becomes a FieldName when it
// compiles, and a name the catalogue does not have stops the build; names that come from the
// catalogue's own tables or from the command line are checked when the program runs.
#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

namespace core {

namespace detail {

// Every field of the sheet (the catalogue's fields() holds the same set; a test keeps them equal).
// clang-format off
inline constexpr std::string_view kFieldNames[] = {
    "e_nazwa_inst", "e_nip_inst", "e_krs_inst", "e_adres_inst", "e_miasto_inst", "e_kod_inst", "e_tel_inst", "e_fax_inst",
    "e_mail_inst", "dt_rok_inst", "cb_forma_inst", "Prz_kw", "Przyr_spad", "cb_fundusz", "cb_analiza", "cb_syt",
    "cb_kwal", "jv_min_opr", "jv_max", "Okres_spl", "cb_pot", "cb_wym_tech", "cb_wym_eko", "cb_wym_usl",
    "cb_et_zaw", "e_zinne", "Jvl_mik", "Jvl_mal", "Jvl_sred", "Jvl_in", "Jvl_ek", "Jvl_r",
    "Jvw_mik", "Jvw_mal", "Jvw_sred", "Jvw_in", "Jvw_ek", "Jvw_r", "Jvl_obr", "Jvl_inw",
    "Jvl_oi", "Jvl_poz", "Jvw_obr", "Jvw_inw", "Jvw_oi", "Jvw_poz", "l_rol", "l_gor",
    "l_przet", "l_dzial", "l_bud", "l_han", "l_tran", "l_poz", "l_in", "sl_dzial",
    "w_rol", "w_gor", "w_przet", "w_dzial", "w_bud", "w_han", "w_tran", "w_poz",
    "w_in", "sw_dzial", "Jvl_10", "Jvl_10_30", "Jvl_30_50", "Jvl_50_120", "Jvl_120_300", "Jvl_300",
    "Jvl_ra", "Jvw_10", "Jvw_10_30", "Jvw_30_50", "Jvw_50_120", "Jvw_120_300", "Jvw_300", "Jvw_ra",
    "l_12mc", "l_kon", "sl_stat", "w_12mc", "w_kon", "sw_stat", "l_kob", "l_men",
    "l_popl", "sl_plec", "w_kob", "w_men", "w_popl", "sw_plec", "l_pier", "l_kol",
    "sl_rodz", "w_pier", "w_kol", "sw_rodz", "l_wiej", "l_miej", "sl_zarej", "w_wiej",
    "w_miej", "sw_zarej", "Jvl_poz_akt", "Jvw_poz_akt", "Jvl_splac_term", "Jvw_splac_term", "Jvl_po_31_180", "Jvw_po_31_180",
    "Jvl_po_180", "Jvw_po_180", "Jvl_pw", "Jvw_pw", "Jvl_poz_strac", "Jv_poz_strac", "Jvl_wspol_strat", "Jvw_wspol_strat",
};

// The count fields of the 32 loan categories in the order of core::categories().
inline constexpr std::string_view kCategoryCountFields[] = {
    "Jvl_mik", "Jvl_mal", "Jvl_sred", "Jvl_in", "Jvl_ek", "Jvl_obr", "Jvl_inw", "Jvl_oi",
    "l_rol", "l_gor", "l_przet", "l_dzial", "l_bud", "l_han", "l_tran", "l_poz",
    "l_in", "Jvl_10", "Jvl_10_30", "Jvl_30_50", "Jvl_50_120", "Jvl_120_300", "Jvl_300", "l_12mc",
    "l_kon", "l_kob", "l_men", "l_popl", "l_pier", "l_kol", "l_wiej", "l_miej",
};
// clang-format on

// Not constexpr on purpose: reached while compiling, it makes the build fail at the bad name.
void unknownFieldName();

consteval int indexIn(const std::string_view* names, std::size_t size, std::string_view name)
{
    for (std::size_t i = 0; i < size; ++i)
        if (names[i] == name)
            return int(i);
    unknownFieldName();
    return -1;
}

} // namespace detail

inline constexpr int kFieldCount = int(std::size(detail::kFieldNames));
inline constexpr int kCategoryCount = int(std::size(detail::kCategoryCountFields));

class FieldName {
public:
    // A literal: checked while compiling.
    template <std::size_t N>
    consteval FieldName(const char (&name)[N])
        : index_(detail::indexIn(detail::kFieldNames, std::size(detail::kFieldNames), std::string_view(name, N - 1)))
    {
    }
    // A name known only when the program runs; an unknown one throws std::logic_error.
    FieldName(const QString& name);

    QString text() const;
    int index() const { return index_; }
    bool operator==(const FieldName& o) const { return index_ == o.index_; }

private:
    int index_;
};

// The index into categories() of the category whose count field is `countField`.
consteval int categoryOf(std::string_view countField)
{
    return detail::indexIn(detail::kCategoryCountFields, std::size(detail::kCategoryCountFields), countField);
}

} // namespace core

/*
 * Gives the name shown for a day from a fixed table of twelve months by 31 days, both indexes
 * counting from 0. A month of 30 days still has a 31st entry, which repeats the first entry of the
 * next month: 31 April and 1 May both read "Muguet-Jérémie". This matches the calendar's rule that
 * a day past the end of its month counts on into the next. Only February depends on the year, so
 * SaintOfDay works out its days 29 to 31 from IsLeapYear and the March row.
 */
#include "agenda/saints.h"

#include "agenda/calendar.h"

#include <array>

namespace tivolan::agenda {

namespace {

// Days 1..31 of each month (index 0 = day 1). The names are kept exactly as
// the school has always had them, spelling included. February holds only its
// 28 fixed days; days 29..31 are chosen by year below.
const std::array<std::array<const char16_t *, 31>, 12> saints = {{
    // January
    {{
        u"NOUVEL AN", u"Basile", u"Geneviève", u"Odilon",
        u"Edouard", u"Mélanie", u"Raymond", u"Lucien",
        u"Alix", u"Guillaume", u"Paulin", u"Tatiana",
        u"Yvette", u"Nina", u"Rémi", u"Marcel",
        u"Roseline", u"Prisca", u"Marius", u"Sébastien",
        u"Agnès", u"Vincent", u"Barnard", u"François",
        u"Conv. Saint Paul", u"Paule", u"Angèle", u"Thomas d'Aquin",
        u"Gildas", u"Martine", u"Marcelle",
    }},
    // February
    {{
        u"Ella", u"Présentation Seigneur", u"Blaise", u"Véronique",
        u"Agathe", u"Gaston", u"Eugénie", u"Jacqueline",
        u"Apolline", u"Arnaud", u"Notre-Dame de Lourde", u"Félix",
        u"Béatrice", u"Valentin", u"Claude", u"Julienne",
        u"Alexis", u"Bernadette", u"Gabin", u"Aimée",
        u"Damien", u"Isabelle", u"Lazare", u"Modeste",
        u"Roméo", u"Nestor", u"Honorine", u"Romain",
    }},
    // March
    {{
        u"Aubin", u"Charles le Bon", u"Guénolé", u"Casimir",
        u"Olive", u"Colette", u"Félicité", u"Jean de Dieu",
        u"Françoise", u"Vivien", u"Rosine", u"Justine",
        u"Rodrigue", u"Mathilde", u"Louise", u"Bénédicte",
        u"Patrice", u"Cyrille", u"Joseph", u"Herbert",
        u"Clémence", u"Léa", u"Victorien", u"Catherine",
        u"Humbert", u"Larissa", u"Habib", u"Gontran",
        u"Gladys", u"Amédée", u"Benjamin",
    }},
    // April
    {{
        u"Hugues", u"Sandrine", u"Richard", u"Isidore",
        u"Irène", u"Marcellin", u"J-B de la Salle", u"Julie",
        u"Gautier", u"Fulbert", u"Stanislas", u"Jules",
        u"Ida", u"Maxime", u"Paterne", u"Benoît-Joseph",
        u"Anicet", u"Parfait", u"Emma", u"Odette",
        u"Anselme", u"Alexandre", u"Georges", u"Fidèle",
        u"Marc", u"Alida", u"Zita", u"Valérie",
        u"Catherine de S.", u"Robert", u"Muguet-Jérémie",
    }},
    // May
    {{
        u"Muguet-Jérémie", u"Boris", u"Philippe-Jacques", u"Sylvain",
        u"Judith", u"Prudence", u"Gisèle", u"Désiré",
        u"Pacôme", u"Solange", u"Estelle", u"Achille",
        u"Rolande", u"Matthias", u"Denise", u"Honoré",
        u"Pascal", u"Eric", u"Yves", u"Bernardin",
        u"Constantin", u"Emile", u"Didier", u"Donatien",
        u"Sophie", u"Bérenger", u"Augustin", u"Germain",
        u"Aymar", u"Ferdinand", u"Visitation",
    }},
    // June
    {{
        u"Justin", u"Blandine", u"Kévin", u"Clotilde",
        u"Igor", u"Norbert", u"Gilbert", u"Médard",
        u"Diane", u"Landry", u"Barnabé", u"Guy",
        u"Antoine", u"Elisée", u"Germaine", u"Jean-F. Régis",
        u"Hervé", u"Léonce", u"Romuald", u"Silvère",
        u"Rodolphe", u"Alban", u"Audrey", u"Jean-Baptiste",
        u"Prosper", u"Anthelme", u"Fernand", u"Irénée",
        u"Pierre-Paul", u"Martial", u"Thierry",
    }},
    // July
    {{
        u"Thierry", u"Martinien", u"Thomas", u"Florent",
        u"Antoine", u"Mariette", u"Raoul", u"Thibaut",
        u"Amandine", u"Ulrich", u"Benoît", u"Olivier",
        u"Henri-Joël", u"Camille", u"Donald", u"N-D du Mont Carmel",
        u"Charlotte", u"frédéric", u"Arsène", u"Marina",
        u"Victor", u"Marie-Madelaine", u"Brigitte", u"Christine",
        u"Jacques", u"Anne-Joachim", u"Nathalie", u"Samson",
        u"Marthe", u"Juliette", u"Ignace",
    }},
    // August
    {{
        u"Alphonce", u"Julien", u"Lydie", u"J-M. Vianney",
        u"Abel", u"Tranfiguration", u"Gaëtan", u"Dominique",
        u"Amour", u"Laurent", u"Claire", u"Clarisse",
        u"Hippolyte", u"Evrard", u"ASSOMPTION", u"Armel",
        u"Hyacinthe", u"Hélène", u"Jean Eudes", u"Bernard",
        u"Christophe", u"Fabrice", u"Rose", u"Barthélemi",
        u"Louis", u"Natacha", u"Monique", u"Augustin",
        u"sabine", u"Fiacre", u"Aristide",
    }},
    // September
    {{
        u"Gilles", u"Ingrid", u"Grégoire", u"Rosalie",
        u"Raïssa", u"Bertrand", u"Reine", u"Nativité",
        u"Alain", u"Inès", u"Adelphe", u"Apollinaire",
        u"Aimé", u"Sainte Croix", u"Roland", u"Edith",
        u"Renaud", u"Nadège", u"Emilie", u"Davy",
        u"Matthieu", u"Maurice", u"Constant", u"Thècle",
        u"Hermann", u"Damien", u"Vincent de Paul", u"Venceslas",
        u"Michel", u"Jérôme", u"Thérèse",
    }},
    // October
    {{
        u"Thérèse", u"Léger", u"Gérard", u"François d'Assise",
        u"Fleur", u"Bruno", u"Serge", u"Pélagie",
        u"Denis", u"Ghislain", u"Firmin", u"Wilfried",
        u"Géraud", u"Juste", u"Thérèse d'Avila", u"Edwige",
        u"Baudouin", u"Luc", u"rené", u"Adeline",
        u"Céline", u"Salomé-Elodie", u"Jean de C.", u"Florentin",
        u"Crépin", u"Dimitri", u"Emeline", u"Simon",
        u"Narcisse", u"Bienvenue", u"Quentin",
    }},
    // November
    {{
        u"TOUSSAINT", u"Défunts", u"Hubert", u"Charles",
        u"Sylvie", u"Bertille", u"Carine", u"Geoffroy",
        u"Théodore", u"Léon", u"Martin", u"Christian",
        u"Brice", u"Sidoine", u"Albert", u"Marguerite",
        u"Elisabeth", u"Aude", u"Tanguy", u"Edmond",
        u"Présentation Marie", u"Cécile", u"Clément", u"Flora",
        u"Catherine", u"Delphine", u"Séverin", u"Jacques de la M.",
        u"Saturnin", u"André", u"Florence",
    }},
    // December
    {{
        u"Florence", u"Viviane", u"François-Xavier", u"Barbara",
        u"Gérald", u"Nicolas", u"Ambroise", u"Immaculée Conception",
        u"Pierre Fourier", u"Romaric", u"Daniel", u"Jeanne-F.C.",
        u"Lucie", u"Odile", u"Ninon", u"Alice",
        u"Gaël-Judicaël", u"Gatien", u"Urbain", u"Abraham-Théophile",
        u"Pierre", u"Françoise-Xavière", u"Armand", u"Adèle",
        u"NOEL", u"Etienne", u"Jean", u"Innocents",
        u"David", u"Roger", u"Sylvestre",
    }},
}};

} // namespace

// The year matters only for 29 to 31 February; for other dates it is neither used nor checked.
// Movable feasts are not known here: FeastLabel answers for those, and the agenda turns to this
// name when it returns nothing. Fixed feasts written in the table, such as "NOEL" on 25 December,
// are returned like any other entry.
QString SaintOfDay(int day, int month, int year)
{
    // Protects both table indexes, since operator[] of std::array does not check its range: day 0
    // would give index -1 and day 32 would run past the row. A date outside the limits gets a null
    // QString.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return QString();
    // This has to come before the general lookup. February's row lists 28 names, so its last three
    // entries are null pointers, and days 29 to 31 must not reach them.
    if (month == 2 && day > 28) {
        // In a leap year the 29th is its own saint's day and March starts on
        // the 30th; otherwise March starts on the 29th.
        if (IsLeapYear(year)) {
            // The only name kept outside the table, because 29 February has no fixed place in it:
            // in other years the same row of the agenda shows 1 March.
            if (day == 29)
                return QStringLiteral("Auguste");
            // saints[2] is March, as months count from 0. Only days 30 and 31 get here, so the
            // index is 0 or 1: 30 February 2008 reads "Aubin", the name of 1 March, and 31
            // February 2008 reads "Charles le Bon", that of 2 March.
            return QString::fromUtf16(saints[2][day - 30]);
        }
        // One day less to subtract than in a leap year: 29 February 2007 gives index 0, "Aubin",
        // and 31 February 2007 gives index 2, "Guénolé", the name of 3 March.
        return QString::fromUtf16(saints[2][day - 29]);
    }
    // Both numbers drop by one to become indexes: 17 September reads saints[8][16], "Renaud". Day
    // 31 needs no special case in a 30-day month: 31 September reads "Thérèse", the same as 1
    // October.
    return QString::fromUtf16(saints[month - 1][day - 1]);
}

} // namespace tivolan::agenda

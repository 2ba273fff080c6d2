import { createContext, useContext } from "react";

/**
 * Whether the user may change the profile on show. A person seen only through a shared list is
 * read-only: the server refuses every change, so its widgets offer none.
 */
export const ProfileEditable = createContext(true);

export const useProfileEditable = () => useContext(ProfileEditable);

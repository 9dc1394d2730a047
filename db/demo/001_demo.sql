/* Demo rows of the tables, for a database made with "pdv_dbcreate <location> --demo".
   Rows are added here as the tables arrive. */

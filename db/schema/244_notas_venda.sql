/* The number of a manual note a sale was keyed from (NOTAS.NUM_NF_MANUAL), written by the
   till's sale closing. Added only when absent, so a database that already has it (from the
   back office or another script) takes this file unchanged. */
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'NOTAS' AND RDB$FIELD_NAME = 'NUM_NF_MANUAL')) THEN
    EXECUTE STATEMENT 'ALTER TABLE NOTAS ADD NUM_NF_MANUAL VARCHAR(20)';
END^

SET TERM ; ^

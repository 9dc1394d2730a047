/* The complement of a postal code (the numbers or the side of the street it covers), shown by
   the postal-code search; kept on CEPS as the service's answer gives it through CEPS_CE. */
ALTER TABLE CEPS ADD ACOMPLEMENT VARCHAR(100);

SET TERM ^ ;

CREATE OR ALTER TRIGGER CEPS_CE_AI_COMPLEMENTO FOR CEPS_CE
ACTIVE AFTER INSERT POSITION 1
AS
BEGIN
  UPDATE CEPS SET ACOMPLEMENT = NEW.ACOMPLEMENT WHERE ACEP = NEW.ACEP;
END^

SET TERM ; ^

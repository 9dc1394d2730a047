/* Procedures used by the database layer's own tests. */
SET TERM ^ ;

/* One row of outputs, for EXECUTE PROCEDURE. */
CREATE PROCEDURE TESTE_SOMA (A INTEGER, B INTEGER)
RETURNS (SOMA INTEGER, PRODUTO INTEGER)
AS
BEGIN
  SOMA = :A + :B;
  PRODUTO = :A * :B;
END^

/* Posts the named event; it reaches the listeners when the caller commits. */
CREATE PROCEDURE TESTE_POSTAR_EVENTO (NOME VARCHAR(63))
AS
BEGIN
  POST_EVENT :NOME;
END^

SET TERM ; ^
